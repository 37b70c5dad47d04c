'use strict';
// Finished calls leave their block areas resident for the next call of the same size; once
// idle they go back to the system on their own, and never hold the process open.
const test = require('node:test');
const assert = require('node:assert/strict');
const { underWasm } = require('./helpers');
const { runChild } = require('./fixtures/run_child');

const skip = process.env.ARGONITE_UNDER_ASAN === '1'
  ? 'resident memory under the address sanitizer includes its quarantine'
  : process.memoryUsage().rss === 0 ? 'resident memory cannot be read here (user-mode emulation)'
    : false;

for (const mode of ['sync', 'async', 'worker']) {
  const skipMode = skip || (mode !== 'worker' &&
    underWasm('a WebAssembly memory never shrinks: freed areas stay in it for the next call'));
  test(`${mode} calls: resident memory falls back within seconds of the last one`, { skip: skipMode }, () => {
    const figures = runChild('memory_release.js', { args: [mode] });
    console.log(`resident MiB and timings: ${JSON.stringify(figures)}`);
    assert.ok(figures.peak - figures.before >= 48, 'the areas never became resident');
    assert.notEqual(figures.fellAfterMs, null, `still ${figures.low.toFixed(0)} MiB after 20 s`);
    // About a second idle; the bound leaves room for a loaded machine's late timers.
    assert.ok(figures.fellAfterMs <= 10000, `fell only after ${figures.fellAfterMs} ms`);
  });
}

// The release timer waits about a second; a process that ends at once must not wait for it:
// none of the module's timers has fired when it exits.
test('a pooled area does not keep the process alive', () => {
  const result = runChild('memory_release.js', { args: ['exit'] });
  assert.deepEqual(result.fired, [], JSON.stringify(result));
});
