#!/usr/bin/env node
'use strict';
// Builds the one-file addon of each target for prebuilds/<target>/argonite.node, with mimalloc
// (scripts/mimalloc.sh) linked in, then checks what the file exports, imports and needs
// (scripts/check-binary.js); a failed check fails the build. Linux binaries link no C++ runtime
// (clang and libc++'s headers, cmake/toolchain-clang.cmake); Windows links its own statically.
//   node scripts/prebuild.js [--target linux-arm64[,win32-x64]] [--all]
// --all also builds the WebAssembly fallback into prebuilds/wasm32/.
// Default: this machine's own target. Targets and their toolchains: scripts/targets.json and
// cmake/toolchain-*.cmake.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { checkBinary, toolchains } = require('./check-binary');

const root = path.resolve(__dirname, '..');
const allTargets = require('./targets.json');

function run(command, args) {
  const result = spawnSync(command, args, { cwd: root, stdio: 'inherit' });
  if (result.error) throw new Error(`cannot run ${command}: ${result.error.message}`);
  if (result.status !== 0) process.exit(result.status ?? 1);
}

function targetsFromArgs(argv) {
  if (argv.includes('--all')) return allTargets;
  const i = argv.indexOf('--target');
  const targets = i >= 0 ? argv[i + 1].split(',') : [require('../lib/binding').target];
  for (const target of targets) {
    if (!allTargets.includes(target)) {
      console.error(`prebuild: ${target} is not a target of scripts/targets.json (${allTargets.join(', ')})`);
      process.exit(2);
    }
  }
  return targets;
}

function prebuild(target) {
  const buildDir = path.join(root, 'build', `prebuild-${target}`);
  const stage = path.join(buildDir, 'out');
  const outDir = path.join(root, 'prebuilds', target);
  const mimalloc = path.join(root, '.cache', 'mimalloc', target);
  run('bash', [path.join(root, 'scripts', 'mimalloc.sh'), target]);

  const configure = ['-S', root, '-B', buildDir, '-DCMAKE_BUILD_TYPE=Release',
    '-DARGONITE_TESTS=OFF', '-DARGONITE_PREBUILD=ON', '-DARGONITE_WERROR=ON',
    `-DARGONITE_MIMALLOC_PREFIX=${mimalloc}`, `-DARGONITE_ADDON_DIR=${stage}`];
  const { cmake: toolchain, triple } = toolchains[target];
  if (toolchain) configure.push(`-DCMAKE_TOOLCHAIN_FILE=${path.join(root, toolchain)}`);
  if (triple) configure.push(`-DARGONITE_TARGET_TRIPLE=${triple}`, '-DARGONITE_NO_CXX_RUNTIME=ON');
  if (!fs.existsSync(path.join(buildDir, 'CMakeCache.txt')) &&
      spawnSync('ninja', ['--version'], { stdio: 'ignore' }).status === 0) configure.push('-G', 'Ninja');
  run('cmake', configure);
  run('cmake', ['--build', buildDir, '--target', 'argonite_addon', '--parallel', String(Math.min(4, require('node:os').availableParallelism?.() ?? 4))]);

  const addon = path.join(stage, 'argonite.node');
  const report = checkBinary(target, addon);
  for (const line of report.lines) console.log(`prebuild ${target}: ${line}`);
  if (report.failures.length) {
    for (const failure of report.failures) console.error(`prebuild ${target}: ${failure}`);
    process.exit(1);
  }

  fs.rmSync(outDir, { recursive: true, force: true });
  fs.mkdirSync(outDir, { recursive: true });
  fs.copyFileSync(addon, path.join(outDir, 'argonite.node'));
  // mimalloc's licence travels with the binary it is linked into.
  fs.copyFileSync(path.join(mimalloc, 'LICENSE'), path.join(outDir, 'mimalloc.LICENSE'));
  for (const name of fs.readdirSync(outDir)) console.log(path.join('prebuilds', target, name));
}

if (require.main === module) {
  const argv = process.argv.slice(2);
  for (const target of targetsFromArgs(argv)) prebuild(target);
  // The WebAssembly fallback travels with the binaries (clang-19 from scripts/setup.sh).
  if (argv.includes('--all')) {
    run(process.execPath, [path.join(root, 'scripts', 'build-wasm.js'), '--out', path.join(root, 'prebuilds', 'wasm32')]);
  }
}
