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
