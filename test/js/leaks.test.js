'use strict';
// Memory retained by the module's own allocations, per path, as resident memory after forced
// GC over many calls (fixtures/leak_check.js says how). A lost password, secret or output copy
// is 4 KiB a call; a control that keeps every result shows that such a loss is measured.
const test = require('node:test');
const assert = require('node:assert/strict');
const { runChild } = require('./fixtures/run_child');

const skip = process.env.ARGONITE_UNDER_ASAN === '1'
  ? 'resident memory under the address sanitizer includes its quarantine'
  : process.memoryUsage().rss === 0 ? 'resident memory cannot be read here (user-mode emulation)'
    // Their collectors hand memory back in their own time: the control's loss is not always seen.
    : process.versions.bun || globalThis.Deno ? 'resident memory after GC is measured in Node only'
      : false;

test('hashing, verifying, rejected and aborted calls retain no memory', { skip }, () => {
  // 200,000 calls: beside the other test files on a busy machine, several minutes.
  const figures = runChild('leak_check.js', {
    flags: ['--expose-gc'], args: ['5000'],
    env: { MIMALLOC_PAGE_RESET: '1', MIMALLOC_RESET_DELAY: '0' },
    timeout: 600000,
  });
  console.log(`bytes retained per call: ${JSON.stringify(figures)}`);
  const { retained, ...paths } = figures;
  assert.ok(retained.rssPerCall >= 4096, `control measured only ${retained.rssPerCall} B a call`);
  assert.deepEqual(Object.keys(paths).sort(), ['aborted', 'hash', 'hashRaw', 'hashRawSync',
    'hashSync', 'rejected', 'rejectedSync', 'verify', 'verifySync']);
  for (const [name, { rssPerCall, externalPerCall }] of Object.entries(paths)) {
    assert.ok(rssPerCall < 2048, `${name}: ${rssPerCall} resident bytes retained per call`);
    assert.ok(externalPerCall < 512, `${name}: ${externalPerCall} external bytes retained per call`);
  }
});
