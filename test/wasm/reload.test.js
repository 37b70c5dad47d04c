'use strict';
// The WebAssembly build loaded again into one process (its require cache entries deleted, as
// watch modes and test isolation do): the running instance serves the new load, so threads
// and memory stay flat; another installed copy or version of the package gets its own.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const wasmFile = path.join(__dirname, '..', '..', 'build', 'wasm', 'argonite.wasm');

test('twenty loads share one instance: threads and memory stay flat, no listener warning', {
  skip: (!fs.existsSync(wasmFile) && 'not built: node scripts/build-wasm.js') ||
    (!fs.existsSync('/proc/self/status') && 'threads and resident memory are read from /proc'),
}, () => {
  const output = execFileSync(process.execPath, [path.join(__dirname, 'fixtures', 'reload.js'), '20'], {
    env: { ...process.env, ARGONITE_WASM: '1' }, encoding: 'utf8', timeout: 600000,
  });
  const result = JSON.parse(output.trim().split('\n').pop());
  assert.equal(result.allWork, true);
  assert.deepEqual(result.warnings, []);
  assert.equal(result.shared, true);
  assert.equal(result.afterLast.threads, result.afterFirst.threads, JSON.stringify(result));
  // One more instance is its 16 MiB memory, four workers and their compiled modules.
  assert.ok(result.afterLast.rssMiB - result.afterFirst.rssMiB < 32, JSON.stringify(result));
  assert.deepEqual([result.copyShares, result.copyReloadShares, result.upgradeShares], [false, true, false]);
});
