'use strict';
// Raw results as Buffers, and the copy made where the host refuses external buffers.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { underWasm, missingBuild } = require('./helpers');
const path = require('node:path');
const argonite = require('../..');

// A test-only build of the module that behaves as a host refusing external buffers. A copy of
// the packed package (scripts/test-platforms.js) has no build/ and so no such module.
const copyingPath = path.resolve(__dirname, '../../build/Test/argonite_copying.node');
const packedCopy = !fs.existsSync(path.resolve(__dirname, '../../build')) &&
  'a packed copy has no test-only build';

const options = { memoryCost: 8, timeCost: 1, salt: Buffer.from('saltsalt') };

test('raw results are Buffers of the requested length', async () => {
  for (const outputLen of [4, 32, 1000]) {
    const sync = argonite.hashRawSync('pw', { ...options, outputLen });
    const async = await argonite.hashRaw('pw', { ...options, outputLen });
    assert.ok(Buffer.isBuffer(sync) && Buffer.isBuffer(async));
    assert.equal(sync.length, outputLen);
    assert.deepEqual(async, sync);
  }
});

test('where external buffers are refused, a copy holds the same bytes', {
  skip: packedCopy || underWasm('the test-only copying variant is a native file; this build always copies') ||
    missingBuild('test'),
}, async () => {
  const copying = require(copyingPath);
  for (const outputLen of [4, 64, 4096]) {
    const expected = argonite.hashRawSync('pw', { ...options, outputLen });
    assert.deepEqual(copying.hashRawSync('pw', { ...options, outputLen }), expected);
    assert.deepEqual(await copying.hashRaw('pw', { ...options, outputLen }), expected);
  }
});
