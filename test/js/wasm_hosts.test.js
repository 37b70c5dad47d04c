'use strict';
// The WebAssembly build on the host at hand: where it runs, a process that used it ends after its
// last call; an engine without Wasm SIMD (V8 on POWER) gets the build without it, with the same
// bytes; where it cannot run (a big-endian host, as IBM Z; no SIMD and no such build), the
// loader says why, before any compiler error, and the process ends too.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { argonite, missingBuild } = require('./helpers');

const root = path.join(__dirname, '..', '..');
const fixture = path.join(__dirname, 'fixtures', 'wasm_last_call.cjs');
const noWasm = missingBuild('wasm');
// The module the resolver takes is the first of these; the SIMD-less one must lie beside it.
const wasmFile = ['build/wasm/argonite.wasm', 'prebuilds/wasm32/argonite.wasm']
  .map((file) => path.join(root, file)).find((file) => fs.existsSync(file));
const hasNoSimdBuild = wasmFile !== undefined && fs.existsSync(path.join(path.dirname(wasmFile), 'argonite-nosimd.wasm'));
// Under qemu-user a child is started through the emulator (scripts/test-platforms.js).
const emulator = (process.env.ARGONITE_TEST_EMULATOR ?? '').split(' ').filter(Boolean);
const BOUND_MS = 120_000;

// The engine's own answer: a module of one function returning a v128 constant.
const simdProbe = Uint8Array.from([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
  10, 22, 1, 20, 0, 253, 12, ...new Array(16).fill(0), 11]);
const hasSimd = WebAssembly.validate(simdProbe);
const bigEndian = os.endianness() === 'BE';
const expectedRaw = () => argonite.hashRawSync('pw', { memoryCost: 64, timeCost: 1, parallelism: 2,
  salt: Buffer.from('somesaltsomesalt') }).toString('hex');

function lastCall({ args = [], nodeOptions = [] } = {}) {
  const [command, ...prefix] = [...emulator, process.execPath];
  const started = Date.now();
  const child = spawnSync(command, [...prefix, ...nodeOptions, fixture, ...args], {
    env: { ...process.env, ARGONITE_WASM: '1' }, encoding: 'utf8', timeout: BOUND_MS, killSignal: 'SIGKILL',
  });
  assert.equal(child.signal, null, `the process did not end by itself within ${BOUND_MS} ms:\n${child.stdout}${child.stderr}`);
  const line = child.stdout.trim().split('\n').pop();
  return { status: child.status, report: JSON.parse(line), ms: Date.now() - started, stderr: child.stderr };
}

// An engine that refuses SIMD takes argonite-nosimd.wasm when it is there, and is told so when not.
function assertWithoutSimd({ status, report, stderr }) {
  if (hasNoSimdBuild) {
    assert.deepEqual(report, { checks: [true, true, false], served: 'argonite-nosimd.wasm', raw: expectedRaw() }, stderr);
    assert.equal(status, 0);
  } else {
    assert.match(report.error, /^argonite: this JavaScript engine has no WebAssembly SIMD \(V8 on POWER has none\), and .*argonite-nosimd\.wasm, the build without it, is missing$/);
    assert.equal(status, 1);
  }
}

test(`in this engine (${process.arch}, Wasm SIMD ${hasSimd ? 'yes' : 'no'}, ${os.endianness()})`, { skip: noWasm }, () => {
  const result = lastCall();
  if (bigEndian) {
    assert.match(result.report.error, /^argonite: the WebAssembly build does not run on a big-endian host/);
    assert.doesNotMatch(result.report.error, /Compiling function|CompileError/);
    assert.equal(result.status, 1);
  } else if (hasSimd) {
    assert.deepEqual(result.report, { checks: [true, true, false], served: 'argonite.wasm', raw: expectedRaw() }, result.stderr);
    assert.equal(result.status, 0);
  } else {
    assertWithoutSimd(result);
  }
});

test('an engine that says it has no Wasm SIMD', { skip: noWasm || (bigEndian && 'a big-endian host runs no WebAssembly build') }, () => {
  assertWithoutSimd(lastCall({ args: ['--no-simd'] }));
});

// Node 18's V8 can be started without Wasm SIMD: then the SIMD-less build must compile there,
// proof that it holds no SIMD instruction.
const NO_SIMD_FLAG = '--no-experimental-wasm-simd';
function engineWithoutSimd() {
  if (noWasm) return noWasm;
  if (bigEndian) return 'a big-endian host runs no WebAssembly build';
  if (!hasSimd) return 'this engine has no Wasm SIMD itself (the first test)';
  const [command, ...prefix] = [...emulator, process.execPath];
  const probe = spawnSync(command, [...prefix, NO_SIMD_FLAG, '-p', `WebAssembly.validate(new Uint8Array([${simdProbe}]))`],
    { encoding: 'utf8', timeout: BOUND_MS });
  return probe.status === 0 && probe.stdout.trim() === 'false' ? false : `this Node has no ${NO_SIMD_FLAG}`;
}

test(`a V8 started with ${NO_SIMD_FLAG}`, { skip: engineWithoutSimd() }, () => {
  assertWithoutSimd(lastCall({ nodeOptions: [NO_SIMD_FLAG] }));
});
