'use strict';
// Calls that wait for memory under a container's limit (a 1 GiB child cgroup): what an
// admitted call has not touched yet is never handed out twice, outputs count, and a waiting
// call can always be let go, without holding a thread of the pool. Calls are held by a hook of
// the test build, so what happens while one holds its memory is seen in the order of events,
// never in how long anything took.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { makeCgroup, runIn, oomKills, removeCgroup, peakUse } = require('./fixtures/cgroup');
const { underWasm } = require('./helpers');

const MiB = 2 ** 20;
const underAsan = process.env.ARGONITE_UNDER_ASAN === '1';
const hooksBuild = underAsan ? process.env.ARGONITE_ASAN_HOOKS_ADDON
  : path.resolve(__dirname, '../../build/Test/argonite_hooks.node');
const tooLarge = 'memory cost is too large';
const busy = 'memory is busy, try again later';

function inCgroup(name, body, { needsHooks = false, limit = 1024 * MiB, second, asan = false, libuvPool = false } = {}) {
  let skip = underWasm('bounded by its own memory (2 GiB), it does not read the container\'s limit');
  if (!skip && libuvPool && (process.versions.bun || globalThis.Deno)) {
    skip = 'this runtime runs async calls on a pool of its own, not of UV_THREADPOOL_SIZE threads';
  }
  if (!skip && underAsan && !asan) skip = 'the address sanitizer keeps freed memory in quarantine, beyond a small limit';
  if (!skip && needsHooks && !fs.existsSync(hooksBuild)) skip = 'no test build of the addon (build/Test/argonite_hooks.node)';
  const made = skip ? { skip } : makeCgroup(limit);
  const other = made.skip || !second ? {} : makeCgroup(second);
  if (other.skip) removeCgroup(made.cgroup);
  skip = made.skip ?? other.skip;
  if (skip) console.log(`# ${name}: skipped, ${skip}`);
  test(name, { skip: skip ?? false }, () => {
    try {
      body(made.cgroup, other.cgroup);
      for (const cgroup of [made.cgroup, other.cgroup].filter(Boolean)) {
        assert.equal(oomKills(cgroup), 0, 'the OOM killer struck in the cgroup');
      }
    } finally {
      removeCgroup(made.cgroup);
      if (other.cgroup) removeCgroup(other.cgroup);
    }
  });
}

function run(cgroup, mode, { addon, env } = {}) {
  const child = runIn(cgroup, 'memory_waits.js', addon ? [mode, addon] : [mode], env);
  assert.deepEqual([child.status, child.signal], [0, null], child.stderr);
  const lines = child.stdout.trim().split('\n');
  return lines[0] ? JSON.parse(lines.pop()) : {};
}

// Runs a mode with the test build, its calls held after admission until the mode lets them go;
// `admitted` counts the admissions of the whole process, which may have exited.
function runHeld(cgroup, mode, env = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'argonite-held-'));
  try {
    const result = run(cgroup, mode, { addon: hooksBuild, env: { ...env, ARGONITE_TEST_HOLD_UNTIL: path.join(dir, 'go') } });
    return { ...result, admissions: fs.readdirSync(dir).filter((name) => name.startsWith('go.held-')).length };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

inCgroup('a call admitted but not started yet keeps its memory: the next waits, nothing is killed', (cgroup) => {
  // The first call is held right after its admission, its blocks untouched, while the
  // application grows by 300 MiB and a second call comes that fits only once the first is done.
  const r = runHeld(cgroup, 'held');
  assert.deepEqual(r.results, [{ ok: 32 }, { ok: 32 }]);
  assert.equal(r.secondWaited, true, JSON.stringify(r));
}, { needsHooks: true });

inCgroup('outputs are admitted with their blocks: four 300 MiB outputs at once are not killed', (cgroup) => {
  const { results } = run(cgroup, 'outputs', { env: { UV_THREADPOOL_SIZE: '8' } });
  assert.equal(results.length, 4);
  for (const result of results) {
    assert.ok(result.ok === 300 * MiB || result.message === tooLarge, JSON.stringify(result));
  }
  assert.ok(results.some((result) => result.ok), 'not one output was computed');
});

inCgroup('a call refused for memory touches none of its output, beside a large live result', (cgroup) => {
  const { kept, results } = run(cgroup, 'refusedOutput');
  assert.equal(kept, 900 * MiB);
  for (const result of results) assert.deepEqual(result, { code: 'GenericFailure', message: tooLarge });
});

inCgroup('an aborted waiting call leaves the queue at once and never computes', (cgroup) => {
  const r = runHeld(cgroup, 'abort');
  assert.deepEqual(r.aborted, { code: 'Cancelled', message: 'AbortError' });
  assert.equal(r.running, 32);
  assert.deepEqual(r.small, { ok: 32 });
  // Rejected at once, and a small call made after the aborted one is admitted while the
  // running call still holds its memory (had the aborted one kept its turn, only after it).
  assert.deepEqual(r.order, { smallAdmitted: true, runningHeld: true }, JSON.stringify(r));
  // Admitted: the running call, the small one, and a large one after them; never the aborted.
  assert.equal(r.admissions, 3, JSON.stringify(r));
}, { needsHooks: true });

inCgroup('waiting calls hold no thread of the pool: other thread-pool work goes on', (cgroup) => {
  // One held and four waiting with the default pool of four threads.
  const { waiting, gzipWhileHeld } = runHeld(cgroup, 'pool');
  assert.deepEqual({ waiting, gzipWhileHeld }, { waiting: 4, gzipWhileHeld: true });
}, { needsHooks: true });

inCgroup('the end of the environment lets waiting calls go: worker.terminate() and process.exit()', (cgroup) => {
  // A worker with one call held and four waiting: as it ends, only the held one computes, and
  // the main thread's next call does not wait for the others.
  const t = runHeld(cgroup, 'terminate');
  assert.deepEqual(t, { inWorker: 1, next: 32, admitted: 2, admissions: 2 });
  // process.exit() with one call held and three waiting: the waiting ones never compute.
  const exited = runHeld(cgroup, 'exit');
  assert.equal(exited.admissions, 1, JSON.stringify(exited));
}, { needsHooks: true });

inCgroup('an admission handed over while its worker ends touches nothing of that worker', (cgroup) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'argonite-handover-'));
  try {
    const r = run(cgroup, 'handover', { addon: hooksBuild, env: { ARGONITE_TEST_HANDOVER_FILES: path.join(dir, 'hold') } });
    assert.deepEqual([r.first, r.next], [32, 32]);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  // Under the sanitizer, where a touch of freed memory shows: one call computes, well within
  // the limit whatever the quarantine keeps.
}, { needsHooks: true, asan: true });

inCgroup('a sync call that does not fit now is refused at once as busy, in a worker too', (cgroup) => {
  // Made while an async call is held with its memory: one that waited for it would get it.
  const r = runHeld(cgroup, 'sync');
  for (const attempt of [r.main, r.inWorker]) {
    assert.deepEqual([attempt.message, attempt.whileHeld], [busy, true], JSON.stringify(r));
  }
  assert.equal(r.admissions, 1);
}, { needsHooks: true });

// The sizing rule: memory cost x (pool threads + threads making sync calls), plus the
// application, under the limit. Then a burst of asynchronous calls never makes a sync call
// fail: calls that wait for a thread of the pool claim nothing.
inCgroup('a burst of async calls that fits the sizing rule refuses no sync call', (cgroup) => {
  const r = run(cgroup, 'burst');
  console.log(`# burst: ${JSON.stringify({ ...r, peakMiB: peakUse(cgroup) / MiB })}`);
  assert.equal(r.verified, 40);
  assert.ok(r.sync.made > 0, JSON.stringify(r));
  assert.deepEqual(r.sync.refused, [], JSON.stringify(r));
}, { limit: 256 * MiB, libuvPool: true });

// While a large call's fresh area faults in, its pages count once (resident, or still to
// come), never twice: small calls beside it are not turned away.
inCgroup('small sync calls beside a large call faulting in are not refused', (cgroup) => {
  const r = run(cgroup, 'faultIn');
  assert.equal(r.big, 32);
  assert.ok(r.sync.made > 0, JSON.stringify(r));
  assert.deepEqual(r.sync.refused, [], JSON.stringify(r));
});

for (const [from, to, expected] of [[2048, 600, { code: 'GenericFailure', message: tooLarge }], [600, 2048, { ok: 32 }]]) {
  inCgroup(`moved from a ${from} MiB cgroup to a ${to} MiB one, a 1 GiB call is judged by the new limit`, (cgroup, target) => {
    const { result } = run(cgroup, 'move', { env: { ARGONITE_TEST_CGROUP_TO: target.dir } });
    assert.deepEqual(result, expected);
  }, { limit: from * MiB, second: to * MiB });
}

inCgroup('a waiting call starts once the limit is raised, before the running call ends', (cgroup) => {
  const r = runHeld(cgroup, 'raise', { ARGONITE_TEST_CGROUP: cgroup.dir });
  assert.equal(r.admittedWhileHeld, true, JSON.stringify(r));
}, { needsHooks: true });
