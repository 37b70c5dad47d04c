'use strict';
// The WebAssembly build's memory limit: its memory never shrinks, so what a finished call's
// area left behind must still count as room for the next call.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const wasmFile = path.join(__dirname, '..', '..', 'build', 'wasm', 'argonite.wasm');

test('a call over half the memory is admitted again after one like it has finished', {
  skip: !fs.existsSync(wasmFile) && 'not built: node scripts/build-wasm.js',
}, () => {
  const argonite = require('../../lib/wasm').load().exports;
  // 1.1 GiB of the 2 GiB memory, one pass.
  const options = { memoryCost: 1153434, timeCost: 1, salt: Buffer.from('somesaltsomesalt') };
  const first = argonite.hashRawSync('pw', options);
  assert.deepEqual(argonite.hashRawSync('pw', options), first);
  // Beyond the memory itself: refused before anything is taken.
  assert.throws(() => argonite.hashRawSync('pw', { ...options, memoryCost: 2 ** 21 }),
    { code: 'GenericFailure', message: 'memory cost is too large' });
});
