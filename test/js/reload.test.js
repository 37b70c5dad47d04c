'use strict';
// Environments that load and unload the addon in any order: workers alone, and a second
// load into the same environment. Each runs in a child process, whose exit status shows a
// crash at teardown.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { underWasm } = require('./helpers');

function runFixture(fixture) {
  const run = spawnSync(process.execPath, [path.join(__dirname, 'fixtures', fixture)], {
    encoding: 'utf8', timeout: 120000,
  });
  assert.deepEqual([run.status, run.signal], [0, null], `${fixture}: ${run.stderr}`);
  return JSON.parse(run.stdout.trim().split('\n').pop());
}

test('workers as the only users, in turn, together and terminated mid-hash, end cleanly', () => {
  const { inTurn, together, terminated } = runFixture('worker_only.js');
  const finished = { result: true, code: 0 };
  assert.deepEqual(inTurn, Array(3).fill(finished));
  assert.deepEqual(together, Array(4).fill(finished));
  assert.equal(terminated, 1);
});

test('a second load into the same environment gives a second working copy', {
  skip: underWasm('requires the addon file itself a second time'),
}, () => {
  const twice = { distinct: true, results: [true, true, true, true] };
  assert.deepEqual(runFixture('reload.js'), { main: twice, inWorker: twice, code: 0 });
});
