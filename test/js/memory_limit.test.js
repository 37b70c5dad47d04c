'use strict';
// Under a container's memory limit (a child cgroup): calls too large for it fail as "too
// large", calls that fit alone but not together wait their turn, and nothing gets the
// process killed.
const test = require('node:test');
const assert = require('node:assert/strict');
const { makeCgroup, runIn, oomKills, removeCgroup } = require('./fixtures/cgroup');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const argonite = require('../..');
const { underWasm } = require('./helpers');

const MiB = 2 ** 20;
const LIMIT = 640 * MiB;
const underAsan = process.env.ARGONITE_UNDER_ASAN === '1';
const hooksBuild = path.resolve(__dirname, '../../build/Test/argonite_hooks.node');

function inCgroup(name, body, { needsHooks = false } = {}) {
  const wasm = underWasm('bounded by its own memory (2 GiB), it does not read the container\'s limit');
  const made = underAsan
    ? { skip: 'the address sanitizer keeps freed memory in quarantine, beyond a small limit' }
    : wasm ? { skip: wasm }
      : needsHooks && !fs.existsSync(hooksBuild) ? { skip: 'no test build of the addon (build/Test/argonite_hooks.node)' }
        : makeCgroup(LIMIT);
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

inCgroup('a call larger than the limit fails as too large, verify included', (cgroup) => {
  // 1 GiB of blocks, in every form; then small calls still work.
  assert.deepEqual(lastJson(runIn(cgroup, 'exhaustion.js', [String(1024 * 1024), 'no-output'])), {
    hashRawSyncMemory: tooLarge, hashRawMemory: tooLarge,
    hashSyncMemory: tooLarge, hashMemory: tooLarge,
    verifySyncMemory: tooLarge, verifyMemory: tooLarge,
    after: [true, true, 64],
  });
});

inCgroup('async calls that fit alone but not together wait their turn; a sync one is refused as busy', (cgroup) => {
  // 224 MiB each: two fit the 640 MiB together, with room for the application; a third never
  // does, however little memory this runtime's process takes.
  const memoryCost = 224 * 1024;
  const count = 8;
  // The admitted calls are held until the sync call has been made (a hook of the test build):
  // had the main thread stalled meanwhile (a reclaim near the limit), every async call could
  // have run and the sync one fitted.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'argonite-concurrent-'));
  let outputs;
  try {
    outputs = lastJson(runIn(cgroup, 'concurrent_large.js', [String(memoryCost), String(count), hooksBuild],
      { UV_THREADPOOL_SIZE: String(count), ARGONITE_TEST_HOLD_UNTIL: path.join(dir, 'go') }));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  const expected = Array.from({ length: count }, (_, i) => argonite.hashRawSync(`pw ${i}`,
    { memoryCost, timeCost: 1, salt: Buffer.from('concurrent-salt!'), outputLen: 16 + i }).toString('hex'));
  assert.deepEqual(outputs, [...expected, 'memory is busy, try again later']);
}, { needsHooks: true });

inCgroup('calls aborted while queued give their claims back: a call of 300 MiB runs after five of 80 MiB', (cgroup) => {
  // Five claims kept would leave too little of the 640 MiB for it, and it would wait forever.
  const run = runIn(cgroup, 'abort_releases.js', [String(80 * 1024), '5', String(300 * 1024)],
    { UV_THREADPOOL_SIZE: '1' });
  assert.deepEqual(lastJson(run), { codes: Array(5).fill('Cancelled'), outcome: '32 bytes' });
});
