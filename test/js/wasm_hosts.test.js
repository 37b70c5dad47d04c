'use strict';
// The WebAssembly build on the host at hand: where it runs, a process that used it ends after its
// last call; where it cannot (no Wasm SIMD, as V8 on POWER; a big-endian host, as IBM Z), the
// loader says why, before any compiler error, and the process ends too.
const test = require('node:test');
const assert = require('node:assert/strict');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { missingBuild } = require('./helpers');

const fixture = path.join(__dirname, 'fixtures', 'wasm_last_call.cjs');
const noWasm = missingBuild('wasm');
// Under qemu-user a child is started through the emulator (scripts/test-platforms.js).
const emulator = (process.env.ARGONITE_TEST_EMULATOR ?? '').split(' ').filter(Boolean);
const BOUND_MS = 120_000;

// The engine's own answer: a module of one function returning a v128 constant.
const simdProbe = Uint8Array.from([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
  10, 22, 1, 20, 0, 253, 12, ...new Array(16).fill(0), 11]);
const hasSimd = WebAssembly.validate(simdProbe);
const bigEndian = os.endianness() === 'BE';

function lastCall(args = []) {
  const [command, ...prefix] = [...emulator, process.execPath];
  const started = Date.now();
  const child = spawnSync(command, [...prefix, fixture, ...args], {
    env: { ...process.env, ARGONITE_WASM: '1' }, encoding: 'utf8', timeout: BOUND_MS, killSignal: 'SIGKILL',
  });
  assert.equal(child.signal, null, `the process did not end by itself within ${BOUND_MS} ms:\n${child.stdout}${child.stderr}`);
  const line = child.stdout.trim().split('\n').pop();
  return { status: child.status, report: JSON.parse(line), ms: Date.now() - started, stderr: child.stderr };
}

test(`in this engine (${process.arch}, Wasm SIMD ${hasSimd ? 'yes' : 'no'}, ${os.endianness()})`, { skip: noWasm }, () => {
  const { status, report, stderr } = lastCall();
  if (hasSimd && !bigEndian) {
    assert.deepEqual(report, { checks: [true, true, false] }, stderr);
    assert.equal(status, 0);
  } else {
    assert.match(report.error, hasSimd ? /^argonite: the WebAssembly build does not run on a big-endian host/
      : /^argonite: this JavaScript engine has no WebAssembly SIMD/);
    assert.doesNotMatch(report.error, /Compiling function|CompileError/);
    assert.equal(status, 1);
  }
});

test('an engine without Wasm SIMD is told so, not given the compiler\'s error', { skip: noWasm }, () => {
  const { status, report } = lastCall(['--no-simd']);
  assert.match(report.error, /^argonite: this JavaScript engine has no WebAssembly SIMD \(V8 on POWER has none\)/);
  assert.equal(status, 1);
});
