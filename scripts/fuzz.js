#!/usr/bin/env node
'use strict';
// Builds the libFuzzer targets in build/fuzz (clang, ASan+UBSan) and runs each for a bounded
// time on its seed corpus; any finding fails the run. Prints and stores the executions reached.
//   node scripts/fuzz.js [--seconds N] [--parallel K] [--only a,b]
// N defaults to ARGONITE_FUZZ_SECONDS or 60; K (targets run at once) to 2.
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const buildDir = path.join(root, 'build', 'fuzz');
const targets = ['phc_parse', 'b64_decode', 'utf8', 'argon2_config', 'verify', 'argon2_oracle'];

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
}
const seconds = Number(option('--seconds', process.env.ARGONITE_FUZZ_SECONDS ?? 60));
const parallel = Number(option('--parallel', 2));
const only = option('--only', null);
const chosen = only ? only.split(',') : targets;
for (const name of chosen) {
  if (!targets.includes(name)) throw new Error(`unknown fuzz target ${name}`);
}

function run(command, args) {
  const result = spawnSync(command, args, { cwd: root, stdio: 'inherit' });
  if (result.status !== 0) {
    console.error(`${command} ${args.join(' ')} failed`);
    process.exit(result.status ?? 1);
  }
}

run('cmake', ['-S', root, '-B', buildDir, '-G', 'Ninja', '-DCMAKE_C_COMPILER=clang',
  '-DCMAKE_CXX_COMPILER=clang++', '-DARGONITE_FUZZ=ON', '-DARGONITE_ADDON=OFF',
  '-DARGONITE_TESTS=OFF', '-DARGONITE_WERROR=ON', `-Dmimalloc_DIR=${path.join(root, 'test', 'sanitize', 'mimalloc')}`]);
run('cmake', ['--build', buildDir, '--parallel', ...chosen.flatMap((t) => ['--target', `fuzz_${t}`])]);

// New inputs go to build/fuzz/corpus; the seeds in the repository are only read.
function fuzzOne(name) {
  const work = path.join(buildDir, 'corpus', name);
  const artifacts = path.join(buildDir, 'artifacts', name) + path.sep;
  fs.mkdirSync(work, { recursive: true });
  fs.mkdirSync(artifacts, { recursive: true });
  const args = [`-max_total_time=${seconds}`, '-print_final_stats=1', '-timeout=10',
    '-rss_limit_mb=2048', `-artifact_prefix=${artifacts}`, work,
    path.join(root, 'test', 'fuzz', 'corpus', name)];
  return new Promise((resolve) => {
    const child = spawn(path.join(buildDir, 'test', 'fuzz', `fuzz_${name}`), args,
      { cwd: root, stdio: ['ignore', 'ignore', 'pipe'] });
    let log = '';
    child.stderr.on('data', (chunk) => { log += chunk; });
    child.on('close', (code, signal) => {
      const stat = (key) => Number((log.match(new RegExp(`stat::${key}:\\s*(\\d+)`)) ?? [])[1]);
      fs.writeFileSync(path.join(buildDir, `${name}.log`), log);
      resolve({ name, ok: code === 0, code: code ?? signal, executions: stat('number_of_executed_units'),
        perSecond: stat('average_exec_per_sec'), corpus: fs.readdirSync(work).length, log });
    });
  });
}

(async () => {
  const results = [];
  const queue = [...chosen];
  await Promise.all(Array.from({ length: Math.max(1, parallel) }, async () => {
    while (queue.length) results.push(await fuzzOne(queue.shift()));
  }));
  results.sort((a, b) => chosen.indexOf(a.name) - chosen.indexOf(b.name));
  console.log(`\nfuzzing, ${seconds} s per target:`);
  for (const r of results) {
    console.log(`  ${r.name.padEnd(14)} ${r.ok ? 'ok     ' : 'FAILED '} ${String(r.executions).padStart(10)} executions` +
      ` (${r.perSecond}/s), corpus ${r.corpus}`);
  }
  fs.writeFileSync(path.join(buildDir, 'executions.json'), JSON.stringify(
    { seconds, targets: results.map(({ log, ...r }) => r) }, null, 2));
  const failed = results.filter((r) => !r.ok);
  for (const r of failed) {
    console.error(`\n== fuzz_${r.name} exited with ${r.code}; log ${path.join(buildDir, `${r.name}.log`)}`);
    console.error(r.log.split('\n').slice(-60).join('\n'));
  }
  process.exit(failed.length ? 1 : 0);
})();
