#!/usr/bin/env node
'use strict';
// Side-by-side timings of argonite and its peers (npm `argon2`, `hash-wasm`), interleaved
// round by round so that drift of the machine hits every implementation alike. Prints a
// Markdown table of medians and writes it, with an SVG chart, to bench/results/.
//
//   node bench/run.js [--quick]      (npm run bench installs the peers and builds first)

// The async workload compares thread pools of one size; libuv reads this at first use.
process.env.UV_THREADPOOL_SIZE = '4';

const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const buildDir = path.join(root, 'build', 'bench');
const addonFile = path.join(buildDir, 'Release', 'argonite.node');
const resultsDir = path.join(__dirname, 'results');
const quick = process.argv.includes('--quick');

const password = Buffer.from('correct horse battery staple');
const salt = Buffer.from('argonite-bench-salt!').subarray(0, 16);
const hashLength = 32;

const workloads = [
  { id: 'W1', m: 19456, t: 2, p: 1, rounds: 21 },
  { id: 'W2', m: 65536, t: 3, p: 4, rounds: 9 },
  { id: 'W3', m: 4096, t: 3, p: 1, rounds: 41 },
];
const concurrent = { id: 'W4', count: 32, rounds: 7, base: workloads[0] };

const blocksOf = (w) => Math.floor(w.m / (4 * w.p)) * 4 * w.p * w.t;

function peers() {
  const argon2 = require('argon2');
  const hashWasm = require('hash-wasm');
  return { argon2, hashWasm };
}

// Each implementation as an async "one hash of w" returning the raw bytes.
function implementations(argonite, { argon2, hashWasm }) {
  return {
    argonite: async (w) => argonite.hashRawSync(password, {
      memoryCost: w.m, timeCost: w.t, parallelism: w.p, salt, outputLen: hashLength,
    }),
    'npm argon2': (w) => argon2.hash(password, {
      type: argon2.argon2id, memoryCost: w.m, timeCost: w.t, parallelism: w.p, salt,
      hashLength, raw: true,
    }),
    'hash-wasm': async (w) => Buffer.from(await hashWasm.argon2id({
      password, salt, parallelism: w.p, iterations: w.t, memorySize: w.m, hashLength,
      outputType: 'binary',
    })),
  };
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const mid = s.length >> 1;
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
};

async function timeOnce(fn) {
  const start = process.hrtime.bigint();
  const out = await fn();
  return { ms: Number(process.hrtime.bigint() - start) / 1e6, out };
}

// npm argon2 in a child process pinned to one CPU: its lanes then share that CPU, as
// argonite's do on its one thread. The parent asks for one hash at a time, so this column
// is interleaved with the others too.
function pinnedPeer() {
  const cpus = spawnSync('taskset', ['-p', String(process.pid)], { encoding: 'utf8' });
  if (cpus.status !== 0) return null;
  const cpu = String(os.cpus().length - 1);
  const child = spawn('taskset', ['-c', cpu, process.execPath, __filename, '--pinned-child'], {
    stdio: ['ignore', 'inherit', 'inherit', 'ipc'],
  });
  let pending = null;
  child.on('message', (reply) => {
    const resolve = pending;
    pending = null;
    resolve(reply);
  });
  return {
    cpu,
    run: (w) => new Promise((resolve) => {
      pending = resolve;
      child.send({ m: w.m, t: w.t, p: w.p });
    }),
    close: () => child.disconnect(),
  };
}

function pinnedChild() {
  const hashes = implementations(null, peers());
  process.on('message', async (w) => {
    const { ms, out } = await timeOnce(() => hashes['npm argon2'](w));
    process.send({ ms, hex: out.toString('hex') });
  });
}

async function runSequential(hashes, pinned) {
  const rows = [];
  for (const w of workloads) {
    const rounds = quick ? Math.max(3, w.rounds >> 2) : w.rounds;
    const names = Object.keys(hashes);
    // Same bytes first: a faster wrong answer is no answer.
    const expected = (await hashes.argonite(w)).toString('hex');
    for (const name of names) {
      const hex = (await hashes[name](w)).toString('hex');
      if (hex !== expected) throw new Error(`${name} disagrees with argonite on ${w.id}`);
    }
    const usePinned = pinned && w.p > 1;
    if (usePinned && (await pinned.run(w)).hex !== expected) {
      throw new Error(`pinned npm argon2 disagrees on ${w.id}`);
    }
    const times = Object.fromEntries(names.map((n) => [n, []]));
    if (usePinned) times['npm argon2, 1 CPU'] = [];
    for (let r = 0; r < rounds; ++r) {
      // Rotate the order so that no implementation always runs right after the same one.
      const order = names.map((_, i) => names[(i + r) % names.length]);
      for (const name of order) times[name].push((await timeOnce(() => hashes[name](w))).ms);
      if (usePinned) times['npm argon2, 1 CPU'].push((await pinned.run(w)).ms);
    }
    const medians = Object.fromEntries(Object.entries(times).map(([n, xs]) => [n, median(xs)]));
    rows.push({ w, rounds, medians });
  }
  return rows;
}

// argonite's W1 alone, call after call, as a server that only hashes sees it: its block area
// stays pooled and partly cached between calls, which the interleaved rounds above deny it.
async function runBackToBack(hashes) {
  const w = workloads.find((x) => x.id === 'W1');
  const times = [];
  for (let r = 0; r < (quick ? 5 : w.rounds); ++r) times.push((await timeOnce(() => hashes.argonite(w))).ms);
  return median(times);
}

async function runConcurrent(argonite, { argon2 }) {
  const w = concurrent.base;
  const rounds = quick ? 3 : concurrent.rounds;
  const forms = {
    argonite: () => argonite.hashRaw(password, {
      memoryCost: w.m, timeCost: w.t, parallelism: w.p, salt, outputLen: hashLength,
    }),
    'npm argon2': () => argon2.hash(password, {
      type: argon2.argon2id, memoryCost: w.m, timeCost: w.t, parallelism: w.p, salt,
      hashLength, raw: true,
    }),
  };
  const rates = Object.fromEntries(Object.keys(forms).map((n) => [n, []]));
  for (let r = 0; r < rounds; ++r) {
    for (const [name, hash] of Object.entries(forms)) {
      const { ms, out } = await timeOnce(() => Promise.all(
        Array.from({ length: concurrent.count }, () => hash())));
      const first = out[0].toString('hex');
      if (out.some((b) => b.toString('hex') !== first)) throw new Error(`${name} W4 results differ`);
      rates[name].push(concurrent.count / (ms / 1000));
    }
  }
  return Object.fromEntries(Object.entries(rates).map(([n, xs]) => [n, median(xs)]));
}

// Compression-only cost of each kernel from the Google Benchmark, when it is built: calls that
// may overlap (fill_block) and calls that each wait for the last (fill_block_chain).
function kernelCosts() {
  const exe = path.join(buildDir, 'bench', 'argonite_bench');
  if (!fs.existsSync(exe)) return null;
  const run = spawnSync(exe, ['--benchmark_filter=^fill_block(_chain)?/', '--benchmark_format=json',
    '--benchmark_repetitions=5', '--benchmark_report_aggregates_only=true'],
  { encoding: 'utf8' });
  if (run.status !== 0) return null;
  const costs = {};
  for (const b of JSON.parse(run.stdout).benchmarks) {
    if (b.aggregate_name !== 'median') continue;
    const [kind, kernel] = b.run_name.split('/');
    costs[kernel] ??= {};
    // ns per block; the chain's iterations are two blocks each.
    if (kind === 'fill_block') costs[kernel].alone = b.real_time;
    else costs[kernel].chained = b.per_block * 1e9;
  }
  return costs;
}

// Whole default-cost hashes in the Google Benchmark with the best kernel, by variant, and the
// latency of a dependent random read in an area of that size: what the time beyond the
// kernel is made of.
function memoryProfile() {
  const exe = path.join(buildDir, 'bench', 'argonite_bench');
  if (!fs.existsSync(exe)) return null;
  const run = spawnSync(exe, ['--benchmark_filter=^(argon2|dependent_read)',
    '--benchmark_format=json', '--benchmark_repetitions=5',
    '--benchmark_report_aggregates_only=true'], { encoding: 'utf8' });
  if (run.status !== 0) return null;
  const rows = {};
  for (const b of JSON.parse(run.stdout).benchmarks) {
    if (b.aggregate_name !== 'median') continue;
    rows[b.run_name] = (b.per_block ?? b.per_read) * 1e9;  // counters come in seconds
  }
  return rows;
}

const fmt = (x, digits = 2) => x.toFixed(digits);

function table(rows, rates, costs, pinnedCpu, profile, backToBack) {
  const peerNames = ['npm argon2', 'hash-wasm'];
  const lines = [];
  lines.push('| workload | implementation | median | ns per block | argonite / this |');
  lines.push('|---|---|---:|---:|---:|');
  for (const { w, rounds, medians } of rows) {
    const label = `${w.id} m=${w.m} t=${w.t} p=${w.p} (${rounds} rounds)`;
    const ours = medians.argonite;
    for (const [name, ms] of Object.entries(medians)) {
      const ratio = name === 'argonite' ? '' : fmt(ours / ms);
      lines.push(`| ${label} | ${name} | ${fmt(ms)} ms | ${fmt(ms * 1e6 / blocksOf(w), 0)} | ${ratio} |`);
    }
  }
  const c = concurrent;
  for (const [name, rate] of Object.entries(rates)) {
    const ratio = name === 'argonite' ? '' : `${fmt(rates.argonite / rate)} x its throughput`;
    lines.push(`| ${c.id} ${c.count} x W1 async, pool 4 | ${name} | ${fmt(rate, 1)} hashes/s | | ${ratio} |`);
  }
  lines.push('');
  if (pinnedCpu !== null) lines.push(`"npm argon2, 1 CPU" ran pinned to CPU ${pinnedCpu} with taskset.`);
  lines.push('"argonite / this" is the ratio of medians from this run (lower is faster for times).');
  if (costs) {
    lines.push('');
    lines.push('| kernel | compression only, ns per block | each call waiting for the last |');
    lines.push('|---|---:|---:|');
    for (const [name, c] of Object.entries(costs)) lines.push(`| ${name} | ${fmt(c.alone, 1)} | ${fmt(c.chained, 1)} |`);
    const best = Math.min(...Object.values(costs).map((c) => c.alone));
    const bestChained = Math.min(...Object.values(costs).map((c) => c.chained));
    const w1 = rows.find((r) => r.w.id === 'W1');
    const all = w1.medians.argonite * 1e6 / blocksOf(w1.w);
    const alone = backToBack * 1e6 / blocksOf(w1.w);
    lines.push('');
    lines.push(`W1 all costs included: ${fmt(all, 1)} ns per block = ${fmt(all / best)} x the best kernel alone (${fmt(all / bestChained)} x chained).`);
    lines.push(`W1 back to back (argonite only, ${fmt(backToBack)} ms median): ${fmt(alone, 1)} ns per block = ${fmt(alone / best)} x the best kernel alone (${fmt(alone / bestChained)} x chained).`);
  }
  if (profile) {
    lines.push('');
    lines.push('| in-process, m=19456 t=2 p=1 (Google Benchmark) | ns per block or read |');
    lines.push('|---|---:|');
    for (const [name, ns] of Object.entries(profile)) lines.push(`| ${name} | ${fmt(ns, 1)} |`);
  }
  const fastest = (medians) => Math.min(...peerNames.map((n) => medians[n]));
  lines.push('');
  for (const { w, medians } of rows) {
    lines.push(`${w.id}: argonite / fastest peer ${fmt(medians.argonite / fastest(medians))}` +
      `, argonite / npm argon2 ${fmt(medians.argonite / medians['npm argon2'])}` +
      (medians['npm argon2, 1 CPU'] ? `, argonite / npm argon2 on 1 CPU ${fmt(medians.argonite / medians['npm argon2, 1 CPU'])}` : ''));
  }
  return lines.join('\n');
}

// Horizontal bars: each implementation's median relative to npm argon2 (shorter is faster).
function chart(rows, rates) {
  const colors = { argonite: '#2b6cb0', 'npm argon2': '#a0aec0', 'npm argon2, 1 CPU': '#718096', 'hash-wasm': '#dd6b20' };
  const groups = rows.map(({ w, medians }) => ({
    title: `${w.id}: m=${w.m} t=${w.t} p=${w.p}`,
    bars: Object.entries(medians).map(([name, ms]) => ({ name, rel: ms / medians['npm argon2'], text: `${fmt(ms)} ms` })),
  }));
  groups.push({
    title: `W4: 32 x W1 async, pool of 4 (time per hash)`,
    bars: Object.entries(rates).map(([name, rate]) => ({ name, rel: rates['npm argon2'] / rate, text: `${fmt(rate, 1)} hashes/s` })),
  });
  const barH = 18, gap = 6, left = 150, width = 420, maxRel = Math.max(...groups.flatMap((g) => g.bars.map((b) => b.rel)));
  let y = 40;
  const parts = [];
  for (const g of groups) {
    parts.push(`<text x="10" y="${y}" font-weight="bold">${g.title}</text>`);
    y += 8;
    for (const b of g.bars) {
      const len = Math.max(1, (b.rel / maxRel) * width);
      parts.push(`<text x="${left - 6}" y="${y + 13}" text-anchor="end">${b.name}</text>`);
      parts.push(`<rect x="${left}" y="${y}" width="${len.toFixed(1)}" height="${barH}" fill="${colors[b.name] || '#999'}"/>`);
      parts.push(`<text x="${(left + len + 6).toFixed(1)}" y="${y + 13}">${b.text}</text>`);
      y += barH + gap;
    }
    y += 18;
  }
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${left + width + 140}" height="${y}" font-family="sans-serif" font-size="12">\n` +
    `<rect width="100%" height="100%" fill="white"/>\n<text x="10" y="20" font-size="14">Argon2id, 32-byte tag, time relative to npm argon2 (shorter is faster)</text>\n` +
    parts.join('\n') + '\n</svg>\n';
}

function build() {
  const base = ['-S', root, '-B', buildDir, '-DCMAKE_BUILD_TYPE=Release', '-DARGONITE_TESTS=OFF',
    `-DARGONITE_ADDON_DIR=${path.dirname(addonFile)}`];
  const quiet = { stdio: ['ignore', 'ignore', 'inherit'] };
  // The kernel benchmark needs Google Benchmark; without it the addon alone is built.
  if (spawnSync('cmake', [...base, '-DARGONITE_BENCH=ON'], { stdio: 'ignore' }).status !== 0 &&
      spawnSync('cmake', [...base, '-DARGONITE_BENCH=OFF'], quiet).status !== 0) {
    throw new Error('cmake configure failed');
  }
  if (spawnSync('cmake', ['--build', buildDir, '--parallel'], quiet).status !== 0) {
    throw new Error('cmake build failed');
  }
}

async function main() {
  if (process.argv.includes('--pinned-child')) return pinnedChild();
  build();
  const argonite = require(addonFile);
  const peerModules = peers();
  const hashes = implementations(argonite, peerModules);
  console.error(`load average ${os.loadavg().map((x) => x.toFixed(2)).join(' ')} on ${os.cpus().length} CPUs`);
  const pinned = pinnedPeer();
  let rows;
  try {
    rows = await runSequential(hashes, pinned);
  } finally {
    if (pinned) pinned.close();
  }
  const backToBack = await runBackToBack(hashes);
  const rates = await runConcurrent(argonite, peerModules);
  const costs = kernelCosts();
  const profile = memoryProfile();
  const text = table(rows, rates, costs, pinned ? pinned.cpu : null, profile, backToBack);
  console.log(text);
  fs.mkdirSync(resultsDir, { recursive: true });
  fs.writeFileSync(path.join(resultsDir, 'results.md'), `${text}\n`);
  fs.writeFileSync(path.join(resultsDir, 'chart.svg'), chart(rows, rates));
  console.error(`load average ${os.loadavg().map((x) => x.toFixed(2)).join(' ')}; wrote bench/results/`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
