#!/usr/bin/env node
'use strict';
// Runs every test: builds what is out of date, then each suite in turn; stops at the first
// failing suite with its exit code. `--only NAME[,NAME]` runs some suites alone; `--quick` is
// the quick loop: the suites marked `quick`, and the JavaScript files but the slow ones.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const quick = process.argv.includes('--quick');

// JavaScript test files left out of the quick loop (npm test runs them with the rest): those
// that take ten seconds or more here, or hundreds of MiB, or pack and install the package.
const SLOW_JS = new Set([
  'bundles.test.js', // bundles made by esbuild, webpack and rollup in a project
  'leaks.test.js', // 10,000 calls per path, memory after GC
  'memory_limit.test.js', // a child cgroup of 640 MiB, nine 224 MiB calls (as root)
  'memory_waits.test.js', // calls waiting under cgroup and address-space limits, 300 MiB outputs
  'package.test.js', // npm pack, installs of the tarball
  'readme.test.js', // every snippet of the docs in a project of its own
  'wasm_limits.test.js', // a 1820 MiB call in the WebAssembly build, children under ulimit -v
]);
const jsSuites = () => fs.readdirSync(path.join(root, 'test', 'js'))
  .filter((name) => name.endsWith('.test.js') && !(quick && SLOW_JS.has(name)))
  .map((name) => path.join('test', 'js', name));

const suites = [
  { name: 'build', run: () => ['node', ['scripts/build.js']], quick: true },
  // Before the JavaScript suite, whose snippet test runs the WebAssembly build.
  { name: 'build-wasm', run: () => ['node', ['scripts/build-wasm.js', '--dev']], needs: 'clang++-19' },
  { name: 'prebuild', run: () => ['node', ['scripts/prebuild.js']] },
  // The kernel check alone first, for its line naming the kernels in the sweep; then all.
  { name: 'native', steps: () => [
    [path.join('build', 'cmake', 'test', 'native', 'native_tests'), ['--gtest_brief=1', '--gtest_filter=KernelSweep.*']],
    ['ctest', ['--test-dir', 'build/cmake', '--output-on-failure', '-j', '4']]], quick: true },
  { name: 'js', run: () => ['node', ['--test', ...jsSuites()]], quick: true },
  // The packed package built from source by `npx argonite build-native` (cmake, a compiler).
  { name: 'install', run: () => ['node', ['--test', 'test/install/build_native.test.js']] },
  // Reliability: sanitizers over both suites, short fuzzing, constant-time check under valgrind.
  { name: 'asan', run: () => ['node', ['scripts/asan.js']] },
  { name: 'fuzz', run: () => ['node', ['scripts/fuzz.js', '--seconds', process.env.ARGONITE_CI_FUZZ_SECONDS ?? '10']] },
  { name: 'ctgrind', run: () => ['node', ['scripts/ctgrind.js']] },
  // The cross builds and their native tests under emulation (scripts/test-cross.sh): 32-bit ARM
  // hard-float under qemu-arm, 64-bit ARM under qemu-aarch64. Each needs its cross toolchain
  // (as root: bash scripts/test-cross.sh TARGET --install-only); CI always has them.
  { name: 'armhf', run: () => ['bash', ['scripts/test-cross.sh', 'armhf']], needs: 'arm-linux-gnueabihf-g++' },
  { name: 'arm64', run: () => ['bash', ['scripts/test-cross.sh', 'arm64']], needs: 'aarch64-linux-gnu-g++' },
  // The WebAssembly build (clang-19, lld-19, wasi headers): built, then the JavaScript suite
  // against it in Node.
  { name: 'wasm', run: () => ['node', ['scripts/test-wasm.js']], needs: 'clang++-19' },
  // The suites in Node 18-24, Bun and Deno, and the packed linux-x64 binary in each (runtimes
  // from npm into .cache/runtimes). The emulated targets: npm run test:platforms.
  { name: 'runtimes', run: () => ['node', ['scripts/test-platforms.js', '--fast']] },
];

function installed(command) {
  return spawnSync(command, ['--version'], { stdio: 'ignore' }).status === 0;
}

const onlyIndex = process.argv.indexOf('--only');
const only = onlyIndex > 0 ? new Set((process.argv[onlyIndex + 1] ?? '').split(',')) : null;
// A misspelt name would run nothing and pass.
const unknown = only ? [...only].filter((name) => !suites.some((suite) => suite.name === name)) : [];
if (unknown.length) {
  console.error(`unknown suite ${unknown.join(', ')}; suites: ${suites.map((suite) => suite.name).join(', ')}`);
  process.exit(2);
}

// A name left behind by a rename would put its file back into the quick loop unnoticed.
const strays = [...SLOW_JS].filter((name) => !fs.existsSync(path.join(root, 'test', 'js', name)));
if (strays.length) {
  console.error(`scripts/test.js: SLOW_JS names ${strays.join(', ')}, not in test/js/`);
  process.exit(2);
}

let passed = 0;
let skipped = 0;
for (const suite of suites) {
  if (only && !only.has(suite.name)) continue;
  if (quick && !suite.quick) continue;
  if (suite.needs && !installed(suite.needs)) {
    if (process.env.CI) {
      console.error(`\n${suite.name}: ${suite.needs} is missing`);
      process.exit(1);
    }
    console.log(`\n== ${suite.name}: skipped, ${suite.needs} is not installed`);
    skipped++;
    continue;
  }
  const started = Date.now();
  for (const [command, args] of suite.steps ? suite.steps() : [suite.run()]) {
    console.log(`\n== ${suite.name}: ${command} ${args.join(' ')}`);
    const result = spawnSync(command, args, { cwd: root, stdio: 'inherit' });
    if (result.error) {
      console.error(`cannot run ${command}: ${result.error.message}`);
      process.exit(1);
    }
    if (result.status !== 0) {
      console.error(`\n${suite.name} failed`);
      console.log(`suites: ${passed} passed, 1 failed`);
      process.exit(result.status ?? 1);
    }
  }
  console.log(`== ${suite.name}: passed in ${Math.round((Date.now() - started) / 1000)} s`);
  passed++;
}
console.log(`\nsuites: ${passed} passed, 0 failed${skipped ? `, ${skipped} skipped` : ''}`);
if (quick) console.log(`left to npm test: the other suites and ${[...SLOW_JS].join(', ')}`);
