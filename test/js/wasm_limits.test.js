'use strict';
// The WebAssembly build against the limits of its memory and of the process: one 2 GiB memory
// that idle areas must not split, and an address-space limit (ulimit -v) that V8's reservations
// may not fit. Each in children of its own, started with the WebAssembly build.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const path = require('node:path');
const { runChild } = require('./fixtures/run_child');
const { missingBuild } = require('./helpers');

const noWasm = missingBuild('wasm');

// 1820 MiB fits the memory (2 GiB) alone, but not beside idle areas that split its free space.
test('idle areas of the WebAssembly build go back before a call that fits is refused', {
  skip: noWasm || (process.env.ARGONITE_WASM === '1' && 'runs in the js suite, in a child of its own'),
  timeout: 600000,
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
    { env: { ...process.env, ...env }, encoding: 'utf8', timeout: 600000 });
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
