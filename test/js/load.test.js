'use strict';
// Many calls at once, aborts at random moments, and workers killed mid-computation. Each runs
// in a child process with a time limit, so a hang or a crash fails the test.
const test = require('node:test');
const assert = require('node:assert/strict');
const { runChild } = require('./fixtures/run_child');
const { seedFromEnv } = require('./fixtures/random');

// Resident memory under the address sanitizer includes its quarantine of freed memory.
const underAsan = process.env.ARGONITE_UNDER_ASAN === '1';

test('2,000 concurrent hash/hashRaw/verify calls, a third aborted, each settle once and rightly', () => {
  const seed = seedFromEnv();
  const summary = runChild('load_mixed.js', {
    flags: ['--expose-gc'], args: [String(seed), '2000', '3'],
  });
  console.log(`load (seed ${seed}): ${JSON.stringify(summary)}`);
  assert.equal(summary.calls, 6000);
  // Aborts that came after the Promise had settled are not counted; those made before the
  // event loop could settle anything (about half of them) always are.
  assert.ok(summary.early > 500, JSON.stringify(summary));
  assert.ok(summary.cancelled >= summary.early, `only ${summary.cancelled} of ${summary.early} early aborts cancelled`);
  if (!underAsan) {
    const retained = summary.after - summary.baseline;
    assert.ok(retained < 48 * 2 ** 20, `resident memory stayed ${retained} bytes above baseline`);
  }
});

test('eight workers terminated while hashing leave the main thread working', () => {
  const { waves, afterSync, afterAsync, wrong } = runChild('workers_terminated.js');
  assert.equal(waves.length, 2);
  for (const wave of waves) {
    assert.equal(wave.during, 20);
    assert.deepEqual(wave.codes, Array(8).fill(1));  // 1: stopped by terminate()
  }
  assert.deepEqual([afterSync, afterAsync, wrong], [true, true, false]);
});
