'use strict';
// Parts of argonite/wasm's browser entry that run anywhere: BufferStandIn, what results are
// made of where the page has no Buffer, reads as Buffer reads; Node's loader uses the host
// functions of the ES module, in the CommonJS form the build writes.
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { missingBuild } = require('./helpers');

const browser = import('../../lib/browser.mjs');

const SAMPLES = [
  [], [0], [0xff], [0x41, 0x42], [0x41, 0x42, 0x43],
  [...Buffer.from('café ✓ 😀')],
  // Cut and ill-formed UTF-8: a lead byte alone, truncated sequences, a surrogate, overlong.
  [0xc3], [0x61, 0xe2, 0x82], [0xf0, 0x9f, 0x98], [0xed, 0xa0, 0x80], [0xc0, 0xaf], [0x80, 0xbf, 0x61],
  ...[1, 2, 3, 31, 32, 33, 64].map((n) => [...crypto.randomBytes(n)]),
  // Past the 32 KiB chunks base64 is made in.
  [...crypto.randomBytes(100003)],
];

test('BufferStandIn.toString gives what Buffer gives for hex, base64 and utf8', async () => {
  const { BufferStandIn } = await browser;
  for (const bytes of SAMPLES) {
    const standIn = BufferStandIn.from(bytes);
    const buffer = Buffer.from(bytes);
    for (const encoding of ['hex', 'base64', 'utf8', 'utf-8', 'HEX', undefined]) {
      assert.equal(standIn.toString(encoding), buffer.toString(encoding),
        `${encoding} of ${buffer.subarray(0, 16).toString('hex')} (${bytes.length} bytes)`);
    }
  }
});

test('BufferStandIn.toString throws for an encoding it does not know', async () => {
  const { BufferStandIn } = await browser;
  for (const encoding of ['latin1', 'ucs2', 'base64url', 'ascii', '', 'nope', null]) {
    assert.throws(() => BufferStandIn.alloc(2).toString(encoding),
      { name: 'TypeError', code: 'ERR_UNKNOWN_ENCODING', message: `Unknown encoding: ${encoding}` }, String(encoding));
  }
});

test('BufferStandIn statics: alloc zeroes, from views an ArrayBuffer and copies the rest', async () => {
  const { BufferStandIn } = await browser;
  const zeros = BufferStandIn.alloc(5);
  assert.ok(zeros instanceof BufferStandIn && zeros instanceof Uint8Array);
  assert.deepEqual([...zeros], [0, 0, 0, 0, 0]);
  const memory = new ArrayBuffer(8);
  const view = BufferStandIn.from(memory, 2, 3);
  new Uint8Array(memory)[3] = 7;
  assert.deepEqual([view.byteOffset, view.length, view[1]], [2, 3, 7]);
  assert.equal(BufferStandIn.from(memory).length, 8);
  assert.equal(BufferStandIn.from(new SharedArrayBuffer(4), 1).length, 3);
  const source = new Uint8Array([1, 2, 3]);
  const copy = BufferStandIn.from(source);
  source[0] = 9;
  assert.deepEqual([...copy], [1, 2, 3]);
  assert.deepEqual([BufferStandIn.isBuffer(copy), BufferStandIn.isBuffer(source)], [true, false]);
});

// One source: a host edited since the last WebAssembly build would leave Node with the old one.
const hostFile = path.join(__dirname, '..', '..', 'lib', 'wasm-host.js');
const buildScript = path.join(__dirname, '..', '..', 'scripts', 'build-wasm.js');
test('Node\'s host functions are the build\'s CommonJS form of the browser entry\'s, current', {
  skip: (!fs.existsSync(buildScript) && 'a packed copy: no scripts/build-wasm.js to compare with') ||
    (!fs.existsSync(hostFile) && 'no lib/wasm-host.js: run node scripts/build-wasm.js'),
}, async () => {
  const { commonJsHost } = require(buildScript);
  const source = fs.readFileSync(path.join(__dirname, '..', '..', 'lib', 'wasm-host.mjs'), 'utf8');
  assert.equal(fs.readFileSync(hostFile, 'utf8'), commonJsHost(source), 'older than lib/wasm-host.mjs: rebuild');
  const esm = await import('../../lib/wasm-host.mjs');
  assert.deepEqual(Object.keys(require(hostFile)).sort(), Object.keys(esm).sort());
});

test('argonite/wasm in this runtime is the WebAssembly build, with the native answers', { skip: missingBuild('wasm') }, async () => {
  const { load, workersAvailable, BufferStandIn } = await import('argonite/wasm');
  const native = require('../..');
  const { backend } = require('../../tools');
  const before = backend();
  const argonite = await load();
  assert.equal(backend(), before, 'tools.backend() names what require(\'argonite\') loaded');
  assert.equal(await load(), argonite);
  assert.equal(workersAvailable(), true);
  assert.equal(typeof BufferStandIn.alloc, 'function');
  assert.deepEqual(Object.keys(argonite), Object.keys(native));
  const options = { memoryCost: 64, timeCost: 2, parallelism: 2, outputLen: 24, salt: Buffer.from('somesaltsomesalt') };
  const expected = native.hashRawSync('password', options);
  assert.deepEqual(Buffer.from(argonite.hashRawSync('password', options)), expected);
  assert.deepEqual(Buffer.from(await argonite.hashRaw('password', options)), expected);
  assert.equal(await argonite.verify(native.hashSync('pw', { memoryCost: 8, timeCost: 1 }), 'pw'), true);
});

// Node 18 cannot require an ES module: argonite/wasm has a CommonJS form for require, the same
// instance as import's.
test('require(\'argonite/wasm\') gives the same build as import', { skip: missingBuild('wasm') }, async () => {
  const required = require('argonite/wasm');
  const imported = await import('argonite/wasm');
  assert.equal(typeof required.load, 'function');
  assert.equal(await required.load(), await imported.load());
  assert.equal(required.workersAvailable(), true);
});
