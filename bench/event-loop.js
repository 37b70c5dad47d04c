#!/usr/bin/env node
'use strict';
// How long the event loop stalls while async calls fault in fresh block areas on the pool's
// threads: each run is a new process (so the memory is fresh) that starts a 1 ms interval
// timer, then two async hashRaw calls of 64 MiB, and reports the longest gap between ticks.
// Runs alternate between this build and --before, a pause before each (on a virtual machine
// that hands freed memory back to its host, memory freed a moment ago is faster to fault in
// again than what a process usually meets), and the table goes to bench/results/.
//
//   node bench/event-loop.js [--runs N] [--pause MS] [--before ADDON]

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const runs = Number(option('--runs', 20));
const beforeFile = option('--before', null);
const builds = [['argonite', path.join(root, 'build', 'Release', 'argonite.node')]];
if (beforeFile) builds.push(['argonite before', path.resolve(beforeFile)]);
const pauseMs = Number(option('--pause', 3000));
const stallMs = 20;

function child(addon) {
  const a = require(addon);
  const salt = Buffer.alloc(16, 1);
  // The pool's threads and V8's first allocations, out of the way.
  a.hashRawSync('x', { memoryCost: 64, timeCost: 1, salt });
  // The thread's time on a CPU and waiting for one (Linux): what is left of a gap is time it
  // slept, which is where a wait for a lock shows, apart from a loaded machine and V8's own work.
  const waited = () => {
    try {
      const [ran, queued] = fs.readFileSync('/proc/thread-self/schedstat', 'utf8').split(' ');
      return (Number(ran) + Number(queued)) / 1e6;
    } catch {
      return 0;
    }
  };
  let last = performance.now();
  let lastWaited = waited();
  let longest = 0;
  let blocked = 0;
  const timer = setInterval(() => {
    const now = performance.now();
    const w = waited();
    longest = Math.max(longest, now - last);
    blocked = Math.max(blocked, now - last - (w - lastWaited));
    last = now;
    lastWaited = w;
  }, 1);
  const start = performance.now();
  const call = (k) => a.hashRaw(`pw${k}`, { memoryCost: 65536, timeCost: 2, salt });
  Promise.all([call(0), call(1)]).then(() => {
    const ms = performance.now() - start;
    clearInterval(timer);
    process.stdout.write(JSON.stringify({ longest, blocked, ms }));
  });
}

if (process.argv[2] === '--child') {
  child(process.argv[3]);
} else {
  const results = Object.fromEntries(builds.map(([name]) => [name, []]));
  const loads = [os.loadavg()[0]];
  for (let r = 0; r < runs; ++r) {
    for (const [name, file] of r % 2 ? [...builds].reverse() : builds) {
      Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, pauseMs);
      results[name].push(JSON.parse(execFileSync(process.execPath, [__filename, '--child', file])));
    }
  }
  loads.push(os.loadavg()[0]);
  const median = (xs) => {
    const s = [...xs].sort((a, b) => a - b);
    return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
  };
  const lines = [
    `Two async hashRaw calls of 64 MiB (t=2, p=1) on fresh memory, ${runs} runs each, interleaved, `
      + `${pauseMs / 1000} s before each; `
      + `load average ${loads.map((l) => l.toFixed(1)).join(' -> ')} on ${os.cpus().length} CPUs, `
      + `Node ${process.versions.node}.`,
    '',
    `A stall: the thread slept over ${stallMs} ms of a gap between the timer's ticks (the gap less its time on a CPU and waiting for one).`,
    '',
    '| build | runs with a stall | those stalls, ms | longest gap, median, ms | slept in it, median, ms | both calls, median, ms |',
    '|---|---:|---|---:|---:|---:|',
  ];
  for (const [name] of builds) {
    const rs = results[name];
    const stalls = rs.filter((x) => x.blocked > stallMs);
    lines.push(`| ${name} | ${stalls.length} of ${rs.length} | ${stalls.map((x) => x.blocked.toFixed(0)).join(', ') || '-'} `
      + `| ${median(rs.map((x) => x.longest)).toFixed(1)} | ${median(rs.map((x) => x.blocked)).toFixed(1)} `
      + `| ${median(rs.map((x) => x.ms)).toFixed(0)} |`);
  }
  const table = `${lines.join('\n')}\n`;
  process.stdout.write(table);
  fs.mkdirSync(path.join(__dirname, 'results'), { recursive: true });
  fs.writeFileSync(path.join(__dirname, 'results', 'event-loop.md'), `# The event loop while fresh areas fault in\n\n${table}`);
}
