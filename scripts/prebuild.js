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
  // A toolchain is fixed when a build folder is first configured: one made with another (an
  // older checkout's) starts again.
  const cache = path.join(buildDir, 'CMakeCache.txt');
  const wanted = toolchain ? path.join(root, toolchain) : '';
  if (fs.existsSync(cache)) {
    const had = fs.readFileSync(cache, 'utf8').match(/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=(.*)$/m)?.[1] ?? '';
    if (had !== wanted) fs.rmSync(buildDir, { recursive: true, force: true });
  }
  if (!fs.existsSync(cache) &&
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
  // The licences of what is linked in travel with the binary: mimalloc's, and on Windows those of
  // the mingw-w64 runtime and winpthreads. (libgcc and libstdc++ come under GCC's runtime
  // library exception; libc++'s headers under the LLVM exception: neither asks for a notice.)
  fs.copyFileSync(path.join(mimalloc, 'LICENSE'), path.join(outDir, 'mimalloc.LICENSE'));
  if (target.startsWith('win32-')) fs.writeFileSync(path.join(outDir, 'mingw-w64.LICENSE'), mingwNotice(target));
  for (const name of fs.readdirSync(outDir)) console.log(path.join('prebuilds', target, name));
}

// Debian's copyright file of the mingw-w64 package that holds libwinpthread.a and the runtime's
// startup code: the paragraphs of winpthreads' linked sources and of the runtime as a whole,
// then the full text of each licence they name.
const MINGW_PACKAGES = { 'win32-x64': 'mingw-w64-x86-64-dev', 'win32-ia32': 'mingw-w64-i686-dev' };
function mingwNotice(target) {
  const mingwPackage = MINGW_PACKAGES[target];
  const copyright = `/usr/share/doc/${mingwPackage}/copyright`;
  const paragraphs = fs.readFileSync(copyright, 'utf8').split(/\n\s*\n/);
  const field = (paragraph, name) => paragraph.match(new RegExp(`^${name}:[ \\t]*(.*(?:\\n[ \\t].*)*)`, 'm'))?.[1];
  const files = (paragraph) => (field(paragraph, 'Files') ?? '').split(/\s+/).filter(Boolean);
  const linked = paragraphs.filter((paragraph) => {
    const names = files(paragraph);
    return names.join() === '*' ||
      (names.some((f) => f.startsWith('mingw-w64-libraries/winpthreads/')) && !names.some((f) => f.includes('/tests_pthread/')));
  });
  if (!linked.some((paragraph) => files(paragraph).some((f) => f.startsWith('mingw-w64-libraries/winpthreads/')))) {
    throw new Error(`${copyright} names no winpthreads sources`);
  }
  const licences = new Set(linked.map((paragraph) => field(paragraph, 'License').split('\n')[0].trim().toLowerCase()));
  const texts = paragraphs.filter((paragraph) => !field(paragraph, 'Files') &&
    licences.has((field(paragraph, 'License') ?? '').split('\n')[0].trim().toLowerCase()));
  let version = '';
  const query = spawnSync('dpkg-query', ['-W', '-f=${Version}', mingwPackage], { encoding: 'utf8' });
  if (query.status === 0) version = ` ${query.stdout.trim()}`;
  return [
    'argonite.node for Windows links the mingw-w64 runtime and winpthreads (its POSIX threads',
    `library) statically. Their copyright and licence terms, from Debian's ${mingwPackage}${version}`,
    `(${copyright}):`,
    '', ...linked.map((p) => `${p.trim()}\n`), ...texts.map((p) => `${p.trim()}\n`),
  ].join('\n');
}

if (require.main === module) {
  const argv = process.argv.slice(2);
  for (const target of targetsFromArgs(argv)) prebuild(target);
  // The WebAssembly fallback travels with the binaries (clang-19 from scripts/setup.sh).
  if (argv.includes('--all')) {
    const wasmDir = path.join(root, 'prebuilds', 'wasm32');
    run(process.execPath, [path.join(root, 'scripts', 'build-wasm.js'), '--out', wasmDir]);
    // emnapi's Node-API glue is linked into the module (its dlmalloc is public domain).
    const emnapi = path.dirname(require.resolve('emnapi/package.json', { paths: [root] }));
    fs.copyFileSync(path.join(emnapi, 'LICENSE'), path.join(wasmDir, 'emnapi.LICENSE'));
  }
}
