'use strict';
// Finished calls leave their block areas resident for the next call of the same size; once
// idle they go back to the system on their own, and never hold the process open.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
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

// Handing a large area back makes the kernel free every page of it (a 1 GiB area of small pages
// takes a good part of a second): done on the JavaScript thread, the event loop stops meanwhile.
function straceMissing() {
  if (process.platform !== 'linux') return 'Linux system calls';
  if (process.env.ARGONITE_TEST_EMULATOR) return 'strace cannot follow a program under user-mode emulation';
  const probe = spawnSync('strace', ['-o', '/dev/null', 'true'], { encoding: 'utf8' });
  if (probe.error) return `no strace (${probe.error.code}): apt-get install strace`;
  if (probe.status !== 0) return `strace cannot trace here: ${probe.stderr.trim()}`;
  return false;
}

test('idle areas are handed back off the JavaScript thread', {
  skip: underWasm('a WebAssembly memory never shrinks') || straceMissing(),
}, () => {
  const log = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'argonite-release-')), 'strace');
  try {
    const { pid, fellAfterMs } = runChild('memory_release.js', { args: ['sync'],
      through: ['strace', '-f', '-qq', '-o', log, '-e', 'trace=madvise'] });
    assert.notEqual(fellAfterMs, null, 'the area was never handed back');
    // "<tid> madvise(<address>, <length>, MADV_...) = 0". The module's areas are those it keeps
    // out of core dumps; the runtime hands back memory of its own too (V8 in Node 24: 512 MiB).
    const requests = fs.readFileSync(log, 'utf8').split('\n')
      .map((line) => line.match(/^(\d+) +madvise\(0x([0-9a-f]+), (\d+), (MADV_\w+)\)/)).filter(Boolean)
      .map(([, tid, address, length, advice]) => ({ tid: Number(tid), start: BigInt(`0x${address}`), length: BigInt(length), advice }));
    const areas = requests.filter((r) => r.advice === 'MADV_DONTDUMP' && r.length >= 32n * 1048576n);
    const handedBack = requests.filter((r) => r.advice === 'MADV_DONTNEED' &&
      areas.some((area) => r.start >= area.start && r.start < area.start + area.length)).map((r) => r.tid);
    assert.ok(areas.length > 0 && handedBack.length > 0, 'no request handed the 64 MiB area back');
    assert.ok(!handedBack.includes(pid), `the JavaScript thread (${pid}) handed it back: threads ${handedBack}`);
  } finally {
    fs.rmSync(path.dirname(log), { recursive: true, force: true });
  }
});
