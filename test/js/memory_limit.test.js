'use strict';
// Under a container's memory limit (a child cgroup): calls too large for it fail as "too
// large", calls that fit alone but not together wait their turn, and nothing gets the
// process killed.
const test = require('node:test');
const assert = require('node:assert/strict');
const { makeCgroup, runIn, oomKills, removeCgroup } = require('./fixtures/cgroup');
const argonite = require('../..');
const { underWasm } = require('./helpers');

const MiB = 2 ** 20;
const LIMIT = 640 * MiB;
const underAsan = process.env.ARGONITE_UNDER_ASAN === '1';

function inCgroup(name, body) {
  const wasm = underWasm('bounded by its own memory (2 GiB), it does not read the container\'s limit');
  const made = underAsan
    ? { skip: 'the address sanitizer keeps freed memory in quarantine, beyond a small limit' }
    : wasm ? { skip: wasm } : makeCgroup(LIMIT);
  if (made.skip) console.log(`# ${name}: skipped, ${made.skip}`);
  test(name, { skip: made.skip ?? false }, () => {
    try {
      body(made.cgroup);
      assert.equal(oomKills(made.cgroup), 0, 'the OOM killer struck in the cgroup');
    } finally {
      removeCgroup(made.cgroup);
    }
  });
}

const lastJson = (run) => {
  assert.deepEqual([run.status, run.signal], [0, null], run.stderr);
  return JSON.parse(run.stdout.trim().split('\n').pop());
};

const tooLarge = { code: 'GenericFailure', message: 'memory cost is too large', plain: true };
const phcTooLong = { code: 'GenericFailure', message: 'invalid parameter value: value to long', plain: true };

inCgroup('a call larger than the limit fails as too large, verify included', (cgroup) => {
  // 1 GiB of blocks, in every form; then small calls still work.
  assert.deepEqual(lastJson(runIn(cgroup, 'exhaustion.js', [String(1024 * 1024), 'no-output'])), {
    hashRawSyncMemory: tooLarge, hashRawMemory: tooLarge,
    hashSyncMemory: phcTooLong, hashMemory: phcTooLong,
    verifySyncMemory: tooLarge, verifyMemory: tooLarge,
    after: [true, true, 64],
  });
});

inCgroup('async calls that fit alone but not together wait their turn; a sync one is refused', (cgroup) => {
  const memoryCost = 192 * 1024;  // 192 MiB each, nine of them: only a few fit at once
  const count = 8;
  const outputs = lastJson(runIn(cgroup, 'concurrent_large.js', [String(memoryCost), String(count)],
    { UV_THREADPOOL_SIZE: String(count) }));
  const expected = Array.from({ length: count }, (_, i) => argonite.hashRawSync(`pw ${i}`,
    { memoryCost, timeCost: 1, salt: Buffer.from('concurrent-salt!'), outputLen: 16 + i }).toString('hex'));
  assert.deepEqual(outputs, [...expected, 'memory cost is too large']);
});
