#!/usr/bin/env node
'use strict';
// The WebAssembly build against hash-wasm, in Node and in headless Chromium (when installed):
// W1 and W3 one call at a time, and W4 (32 x W1 at once; argonite on 4 workers, hash-wasm on
// the calling thread). Prints a Markdown table and writes it to bench/results/wasm.md.
//   node bench/wasm.js [--quick]    (builds build/wasm first when it is missing)
const fs = require('node:fs');
const path = require('node:path');

process.env.UV_THREADPOOL_SIZE = '4';
const root = path.resolve(__dirname, '..');
const quick = process.argv.includes('--quick');
const bench = require('./wasm-workloads');

function table(title, rows) {
  const lines = [`### ${title}`, '', '| workload | argonite wasm | hash-wasm | ratio (argonite / hash-wasm) |', '| --- | ---: | ---: | ---: |'];
  for (const row of rows) {
    if (row.ms) {
      const a = row.ms['argonite wasm'];
      const h = row.ms['hash-wasm'];
      lines.push(`| ${row.id} (m=${row.m}, t=${row.t}, p=${row.p}), ms | ${a.toFixed(1)} | ${h.toFixed(1)} | ${(a / h).toFixed(2)} x time |`);
    } else {
      const a = row.perSecond['argonite wasm'];
      const h = row.perSecond['hash-wasm'];
      lines.push(`| ${row.id} (${row.count} x W1 at once), hashes/s | ${a.toFixed(1)} | ${h.toFixed(1)} | ${(a / h).toFixed(2)} x rate |`);
    }
  }
  return lines.join('\n');
}

async function main() {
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
  const sections = [table('Node ' + process.version, await bench.run(argonite, hashWasm, { quick }))];
  console.log(sections[0] + '\n');
  const { chromium, openPage } = require('../test/browser/chromium');
  if (chromium) {
    const report = await openPage({
      page: '/bench/browser/index.html', isolated: true, timeoutMs: 600000, data: { quick },
      served: ['/lib/', '/build/wasm/', '/node_modules/@emnapi/', '/bench/browser/',
        '/bench/wasm-workloads.js', '/bench/node_modules/hash-wasm/dist/'],
    });
    if (report.failure) throw new Error(`chromium: ${report.failure}`);
    sections.push(table('Chromium (headless, cross-origin isolated)', report.rows));
    console.log(sections[1] + '\n');
  } else {
    console.log('Chromium: skipped, chromium is not installed');
  }
  fs.mkdirSync(path.join(__dirname, 'results'), { recursive: true });
  fs.writeFileSync(path.join(__dirname, 'results', 'wasm.md'),
    `## WebAssembly build vs hash-wasm\n\n${sections.join('\n\n')}\n`);
}

main().then(() => process.exit(0), (error) => {
  console.error(error);
  process.exit(1);
});
