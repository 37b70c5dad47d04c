'use strict';
// The WebAssembly build in Node: what loads when no addon does, how a process tells which build
// it has, and results that hold nothing of the module's memory.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const path = require('node:path');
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

// 1820 MiB fits the memory (2 GiB) alone, but not beside idle areas that split its free space.
test('idle areas of the WebAssembly build go back before a call that fits is refused', {
  skip: noWasm || (process.env.ARGONITE_WASM === '1' && 'runs in the js suite, in a child of its own'),
  timeout: 120000,
}, () => {
  assert.deepEqual(runChild('wasm_split_memory.js', { args: ['1820'] }), { outcome: 16 });
});

// Under an address-space limit (ulimit -v) V8 cannot reserve a WebAssembly memory (a RangeError)
// or a worker's code range (a fatal OOM that ends the process). Each step either works or fails
// with an Error that names the limit; the process always ends on its own.
test('under an address-space limit the WebAssembly build fails with an Error that names it', {
  skip: noWasm || (process.platform !== 'linux' ? 'ulimit -v and /proc/self/limits: Linux only'
    : process.versions.bun || globalThis.Deno ? 'the reservations measured are those of V8 in Node'
      : process.env.ARGONITE_TEST_EMULATOR ? 'an emulator maps its own address space'
        : process.env.ARGONITE_UNDER_ASAN === '1' ? 'the address sanitizer reserves terabytes of shadow memory'
          : process.env.ARGONITE_WASM === '1' && 'runs in the js suite, in children of its own'),
}, async (t) => {
  const GiB = 1024 * 1024;  // ulimit -v counts KiB
  const named = /^argonite: not enough address space for .*address-space limit \(ulimit -v\) is /;
  const run = (limit, env = {}, flags = []) => {
    const child = spawnSync('sh', ['-c', 'ulimit -v "$1" && shift && exec "$@"', 'sh', String(limit),
      process.execPath, ...flags, path.join(__dirname, 'fixtures', 'wasm_address_space.js')],
    { env: { ...process.env, ...env }, encoding: 'utf8', timeout: 60000 });
    assert.deepEqual([child.status, child.signal], [0, null], child.stderr);
    return JSON.parse(child.stdout.trim().split('\n').pop());
  };
  const okOrNamed = (outcome, what) => {
    if (outcome !== 'ok') assert.match(outcome, named, what);
  };
  const cases = [
    ['8 GiB: V8 may reserve more than that for the memory', 8 * GiB, '4'],
    ['12 GiB: the memory fits, then four workers', 12 * GiB, '4'],
    ['12 GiB, sixty-four workers', 12 * GiB, '64'],
  ];
  for (const [name, limit, pool] of cases) {
    await t.test(name, () => {
      const { load, sync, async } = run(limit, { UV_THREADPOOL_SIZE: pool });
      okOrNamed(load, 'load');
      if (load === 'ok') {
        assert.equal(sync, 'ok', 'a sync call needs no worker');
        okOrNamed(async, 'the first async call');
      }
    });
  }
  await t.test('workers that cannot fit: the async forms reject, the sync ones work', () => {
    const { load, sync, async } = run(14 * GiB, { UV_THREADPOOL_SIZE: '1024' });
    assert.deepEqual({ load, sync }, { load: 'ok', sync: 'ok' });
    assert.match(async, /1024 worker threads: .*raise the limit, set UV_THREADPOOL_SIZE lower/);
  });
  const flag = '--disable-wasm-trap-handler';
  await t.test(`${flag}, where this Node has it, is what the message says it is`, {
    skip: !process.allowedNodeEnvironmentFlags.has(flag) && `this Node has no ${flag}`,
  }, () => {
    const { load, sync, async } = run(8 * GiB, { UV_THREADPOOL_SIZE: '4' }, [flag]);
    assert.deepEqual({ load, sync, async }, { load: 'ok', sync: 'ok', async: 'ok' });
  });
});
