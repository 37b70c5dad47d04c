#!/usr/bin/env node
'use strict';
// The WebAssembly build against hash-wasm, in Node and in headless Chromium (when installed):
// W1 and W3 one call at a time, and W4 (32 x W1 at once; argonite on 4 workers, hash-wasm on
// the calling thread); in Node also W1 in parts, beside the native addon's. Prints Markdown
// tables and writes them to bench/results/wasm.md.
//   node bench/wasm.js [--quick] [--before CHECKOUT]    (builds build/wasm first when it is missing)
// --before CHECKOUT times that checkout's WebAssembly build as "argonite wasm before" beside
// this one: in Node its build/wasm through its lib/, in Chromium its two modules (copied to
// build/wasm-before/) through this lib/.
const fs = require('node:fs');
const path = require('node:path');

process.env.UV_THREADPOOL_SIZE = '4';
const root = path.resolve(__dirname, '..');
const quick = process.argv.includes('--quick');
const bench = require('./wasm-workloads');

const beforeName = 'argonite wasm before';

function table(title, rows) {
  const before = rows.some((row) => beforeName in (row.ms ?? row.perSecond));
  const lines = [`### ${title}`, '',
    `| workload | argonite wasm | hash-wasm | ratio (argonite / hash-wasm) |${before ? ` ${beforeName} | ratio (argonite / before) |` : ''}`,
    `| --- | ---: | ---: | ---: |${before ? ' ---: | ---: |' : ''}`];
  for (const row of rows) {
    const values = row.ms ?? row.perSecond;
    const a = values['argonite wasm'];
    const h = values['hash-wasm'];
    const b = values[beforeName];
    const label = row.ms ? `${row.id} (m=${row.m}, t=${row.t}, p=${row.p}), ms` : `${row.id} (${row.count} x W1 at once), hashes/s`;
    const unit = row.ms ? 'time' : 'rate';
    lines.push(`| ${label} | ${a.toFixed(1)} | ${h.toFixed(1)} | ${(a / h).toFixed(2)} x ${unit} |` +
      (before ? ` ${b.toFixed(1)} | ${(a / b).toFixed(2)} x ${unit} |` : ''));
  }
  return lines.join('\n');
}

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
function timed(fn) {
  const start = performance.now();
  fn();
  return performance.now() - start;
}

// Where the WebAssembly build's W1 goes, per block, in this Node: each kernel's compressions
// alone (build/wasm/kernel_bench.wasm, each waiting for the last, as a lane makes them), the
// hash inside the module with no Node-API call around it, the same through hashRawSync (the
// binding, emnapi, the copies in and out) and through hashRaw (a worker computes it), and the
// native addon's W1 (build/Release) in this process. Rounds interleaved.
async function w1Parts(argonite, quick) {
  const file = path.join(root, 'build', 'wasm', 'kernel_bench.wasm');
  if (!fs.existsSync(file)) {
    require('node:child_process').spawnSync(process.execPath,
      [path.join(root, 'scripts', 'build-wasm.js'), '--bench'], { stdio: 'inherit' });
  }
  if (!fs.existsSync(file)) return 'W1 in parts: skipped, build/wasm/kernel_bench.wasm did not build';
  const { hostImports, createMemory } = require('../lib/wasm-host');
  const memory = createMemory();
  const { exports: k } = new WebAssembly.Instance(new WebAssembly.Module(fs.readFileSync(file)),
    { env: { memory }, argonite: hostImports(memory) });
  const kernels = ['portable', 'simd128'].slice(0, k.argonite_bench_kernel_count());
  const nativeFile = path.join(root, 'build', 'Release', 'argonite.node');
  const native = fs.existsSync(nativeFile) ? require(nativeFile) : null;
  const w = bench.workloads.find((x) => x.id === 'W1');
  const blocks = Math.floor(w.m / (4 * w.p)) * 4 * w.p * w.t;
  const options = { memoryCost: w.m, timeCost: w.t, parallelism: w.p, salt: Buffer.alloc(16, 7) };
  const calls = 20000;
  const simd = kernels.length - 1;
  const forms = {
    ...Object.fromEntries(kernels.map((name, index) => [`${name} kernel alone`,
      () => timed(() => k.argonite_bench_fill(index, calls)) * 1e6 / calls])),
    'the hash inside the module (simd128)': () => timed(() => {
      if (k.argonite_bench_hash(w.m, w.t, w.p, simd) !== 0) throw new Error('kernel_bench hash failed');
    }) * 1e6 / blocks,
    'hashRawSync (the binding, emnapi, copies)': () => timed(() => argonite.hashRawSync('password', options)) * 1e6 / blocks,
    'hashRaw, one at a time (a worker computes)': async () => {
      const start = performance.now();
      await argonite.hashRaw('password', options);
      return (performance.now() - start) * 1e6 / blocks;
    },
    ...(native && { 'the native addon, hashRawSync': () => timed(() => native.hashRawSync('password', options)) * 1e6 / blocks }),
  };
  const times = Object.fromEntries(Object.keys(forms).map((n) => [n, []]));
  for (const fn of Object.values(forms)) await fn();
  for (let r = 0; r < (quick ? 3 : 11); ++r) {
    for (const [name, fn] of Object.entries(forms)) times[name].push(await fn());
  }
  const ns = Object.fromEntries(Object.entries(times).map(([n, xs]) => [n, median(xs)]));
  const lines = [`### W1 (m=${w.m}, t=${w.t}, p=${w.p}) in parts, Node ${process.version}`, '',
    '| what | ns per block | / simd128 kernel alone |', '| --- | ---: | ---: |'];
  for (const [name, value] of Object.entries(ns)) {
    lines.push(`| ${name} | ${value.toFixed(1)} | ${(value / ns['simd128 kernel alone']).toFixed(2)} |`);
  }
  return lines.join('\n');
}

async function main() {
  const loadAverage = () => require('node:os').loadavg().map((x) => x.toFixed(2)).join(' ');
  const loadAtStart = loadAverage();
  if (!fs.existsSync(path.join(root, 'build', 'wasm', 'argonite.wasm'))) {
    const build = require('node:child_process').spawnSync(process.execPath,
      [path.join(root, 'scripts', 'build-wasm.js')], { stdio: 'inherit' });
    if (build.status !== 0) {
      console.log('WebAssembly bench: skipped, the WebAssembly build failed (see above)');
      return;
    }
  }
  const wasm = require('../lib/wasm');
  const argonite = wasm.load().exports;
  const hashWasm = require('hash-wasm');
  const beforeIndex = process.argv.indexOf('--before');
  const beforeRoot = beforeIndex > 0 ? path.resolve(process.argv[beforeIndex + 1] ?? '') : null;
  const before = beforeRoot ? require(path.join(beforeRoot, 'lib', 'wasm')).load().exports : null;
  const sections = [table('Node ' + process.version, await bench.run(argonite, hashWasm, { quick, before }))];
  console.log(sections[0] + '\n');
  sections.push(await w1Parts(argonite, quick));
  console.log(sections[1] + '\n');
  const { chromium, openPage } = require('../test/browser/chromium');
  if (chromium) {
    if (beforeRoot) {
      const dir = path.join(root, 'build', 'wasm-before');
      fs.mkdirSync(dir, { recursive: true });
      for (const name of ['argonite.wasm', 'argonite-st.wasm']) {
        fs.copyFileSync(path.join(beforeRoot, 'build', 'wasm', name), path.join(dir, name));
      }
    }
    const report = await openPage({
      page: '/bench/browser/index.html', isolated: true, timeoutMs: 600000,
      data: { quick, before: beforeRoot ? '/build/wasm-before/' : null },
      served: ['/lib/', '/build/wasm/', '/build/wasm-before/', '/node_modules/@emnapi/', '/bench/browser/',
        '/bench/wasm-workloads.js', '/bench/node_modules/hash-wasm/dist/'],
    });
    if (report.failure) throw new Error(`chromium: ${report.failure}`);
    sections.push(table('Chromium (headless, cross-origin isolated)', report.rows));
    console.log(sections[2] + '\n');
  } else {
    console.log('Chromium: skipped, chromium is not installed');
  }
  fs.mkdirSync(path.join(__dirname, 'results'), { recursive: true });
  const cpus = require('node:os').cpus().length;
  fs.writeFileSync(path.join(__dirname, 'results', 'wasm.md'),
    `## WebAssembly build vs hash-wasm\n\n${cpus} CPUs, load average at start ${loadAtStart}, at the end ${loadAverage()}.\n\n` +
    `${sections.join('\n\n')}\n`);
}

main().then(() => process.exit(0), (error) => {
  console.error(error);
  process.exit(1);
});
