'use strict';
// The WebAssembly build in Node: what loads when no addon does, how a process tells which build
// it has, and results that hold nothing of the module's memory.
const test = require('node:test');
const assert = require('node:assert/strict');
const { runChild } = require('./fixtures/run_child');
const { missingBuild } = require('./helpers');
const { backend } = require('../../tools');

const noWasm = missingBuild('wasm');

test('tools.backend() names the build this process loaded', () => {
  assert.equal(backend(), process.env.ARGONITE_WASM === '1' ? 'wasm' : 'native');
});

// Known answers from the reference argon2 command.
const PHC = '$argon2id$v=19$m=64,t=1,p=2$c29tZXNhbHRzb21lc2FsdA$ipBYxT7h7gJZi0z+oKD6ZLYwqhjiY0woc1PegIyXqVc';
const RAW = '75c3393d44cd47a2cb72974e36a39596';

test('with no addon that loads, the WebAssembly build is loaded and computes the same', { skip: noWasm }, () => {
  for (const kind of ['missing', 'broken']) {
    const result = runChild('wasm_fallback.js', { args: [kind], env: { ARGONITE_WASM: '' } });
    assert.deepEqual(result, {
      backend: 'wasm', phc: PHC, raw: RAW,
      // A result owns its bytes: no view of the module's shared memory.
      rawBuffer: 'ArrayBuffer', rawBufferBytes: 16,
    }, kind);
  }
});

test('the WebAssembly build draws its random salts where the host has no global crypto', { skip: noWasm }, () => {
  assert.deepEqual(runChild('wasm_no_global_crypto.js'), {
    hadCrypto: 'undefined', sync: '$argon2id$v=19$m=64,t=1,p=1', async: '$argon2id$v=19$m=64,t=1,p=1',
  });
});

// Strings with lone surrogates, and well-formed ones around them: each build hashes the bytes
// Buffer.from(string) gives, so a hash made by one verifies in the other.
test('both builds hash a string as the UTF-8 of Buffer.from(string), lone surrogates included', {
  skip: noWasm,
}, (t) => {
  let native;
  try {
    native = require('../../lib/binding').load({ native: true }).exports;
  } catch (error) {
    t.skip(`no native addon: ${error.message.split('\n')[0]}`);
    return;
  }
  const wasm = require('../../lib/wasm').load().exports;
  const options = { memoryCost: 8, timeCost: 1, salt: Buffer.from('somesaltsomesalt') };
  const texts = ['\uD800', '\uDC00', '\uDC00\uD800', 'a\uD800b', 'pass\uD83D', '\uD83D\uDE00\uD83D',
    'x\uDE00\uD83D\uDE00', 'caf\u00e9 \u20ac'];
  for (const text of texts) {
    const expected = native.hashRawSync(Buffer.from(text), options);
    assert.deepEqual(native.hashRawSync(text, options), expected, `native ${JSON.stringify(text)}`);
    assert.deepEqual(wasm.hashRawSync(text, options), expected, `wasm ${JSON.stringify(text)}`);
  }
  const fromNative = native.hashSync('pass\uD83D', options);
  const fromWasm = wasm.hashSync('pass\uD83D', options);
  assert.equal(fromWasm, fromNative);
  for (const [name, m] of [['native', native], ['wasm', wasm]]) {
    assert.equal(m.verifySync(fromNative, 'pass\uD83D'), true, name);
    assert.equal(m.verifySync(fromNative, 'pass\uFFFD'), true, name);
    assert.equal(m.verifySync(fromNative, 'pass\uD83D\uDE00'), false, name);
  }
});

test('the WebAssembly build draws a random salt on the main thread and on its workers', { skip: noWasm }, async () => {
  const wasm = require('../../lib/wasm').load().exports;
  const options = { memoryCost: 8, timeCost: 1 };
  const phcs = [wasm.hashSync('pw', options), await wasm.hash('pw', options)];
  assert.notEqual(phcs[0].split('$')[4], phcs[1].split('$')[4]);
  for (const phc of phcs) assert.equal(wasm.verifySync(phc, 'pw'), true);
});

