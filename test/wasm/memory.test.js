'use strict';
// The WebAssembly build's memory: its memory never shrinks, so what a finished call's area
// left behind must still count as room for the next call; calls that wait for room sleep.
// The tests run one after another, each holding at most 1.5 GiB.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const wasmFile = path.join(__dirname, '..', '..', 'build', 'wasm', 'argonite.wasm');

const notBuilt = !fs.existsSync(wasmFile) && 'not built: node scripts/build-wasm.js';

function runFixture(name) {
  const output = execFileSync(process.execPath, [path.join(__dirname, 'fixtures', name)], {
    env: { ...process.env, ARGONITE_WASM: '1' }, encoding: 'utf8', timeout: 600000,
  });
  return JSON.parse(output.trim().split('\n').pop());
}

test('a call over half the memory is admitted again after one like it has finished', {
  skip: notBuilt,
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

test('calls waiting for memory sleep: CPU time as for the same calls in turn', { skip: notBuilt }, () => {
  const { inTurn, together } = runFixture('waiting.js');
  // Spinning, the two waiting calls each burn a core while they wait: about 1.6 times the CPU.
  assert.ok(together.cpuMs < inTurn.cpuMs * 1.25, JSON.stringify({ inTurn, together }));
});

// Grown while a thread runs, the memory is not at once the size that thread checks copies
// against (V8 tells it at its next interrupt check): a copy into memory another thread just
// grew traps. The memory takes its whole size before any worker starts.
test('the memory has its full 2 GiB from the load on, through calls that allocate on every thread', {
  skip: notBuilt,
}, () => {
  assert.deepEqual(runFixture('growth.js'), { atLoad: 2 ** 31, afterCalls: 2 ** 31 });
});

test('a large call that fits alone runs where earlier calls freed their areas, or waits its turn', {
  skip: notBuilt,
}, () => {
  const { pinned, mixed, eight } = runFixture('fragmentation.js');
  assert.deepEqual(pinned, ['ok', 'ok', 'ok']);
  assert.deepEqual(mixed, ['ok', 'ok']);
  assert.deepEqual(eight, Array(8).fill('ok'));
});

test('calls aborted while queued give their memory back: a call of 1.1 GiB runs after six of 256 MiB', {
  skip: notBuilt,
}, () => {
  const output = execFileSync(process.execPath,
    [path.join(__dirname, '..', 'js', 'fixtures', 'abort_releases.js'), '262144', '6', '1153434'], {
      env: { ...process.env, ARGONITE_WASM: '1', UV_THREADPOOL_SIZE: '1' }, encoding: 'utf8', timeout: 600000,
    });
  const { codes, outcome } = JSON.parse(output.trim().split('\n').pop());
  assert.deepEqual(codes, Array(6).fill('Cancelled'));
  assert.equal(outcome, '32 bytes');
});
