#!/usr/bin/env node
'use strict';
// The native tests and the whole JS suite under AddressSanitizer + UndefinedBehaviorSanitizer.
// One build dir, build/asan (clang; mimalloc calls routed to the sanitized malloc, so module
// buffers get redzones and leak tracking). The JS suite runs under Node with the ASan runtime
// preloaded and leak detection off for Node itself. Any sanitizer report fails the run, also
// one from a child process: reports go to files that must stay absent.
//   node scripts/asan.js [--skip-native] [--skip-js]
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const buildDir = path.join(root, 'build', 'asan');
const reports = path.join(buildDir, 'reports');
const addon = path.join(buildDir, 'Release', 'argonite.node');
const hooksAddon = path.join(buildDir, 'Test', 'argonite_hooks.node');

function run(command, args, env = {}) {
  console.log(`\n== ${command} ${args.join(' ')}`);
  const result = spawnSync(command, args, { cwd: root, stdio: 'inherit', env: { ...process.env, ...env } });
  if (result.error) throw result.error;
  return result.status ?? 1;
}

function must(status) {
  if (status !== 0) process.exit(status);
}

function output(command, args) {
  return spawnSync(command, args, { encoding: 'utf8' }).stdout.trim();
}

const flags = '-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1';
must(run('cmake', ['-S', root, '-B', buildDir, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Debug',
  '-DCMAKE_C_COMPILER=clang', '-DCMAKE_CXX_COMPILER=clang++',
  `-DCMAKE_C_FLAGS_DEBUG=${flags}`, `-DCMAKE_CXX_FLAGS_DEBUG=${flags}`,
  // The addon takes the runtime from the preloaded shared library, as Node has none of its own.
  '-DCMAKE_MODULE_LINKER_FLAGS=-shared-libasan',
  `-Dmimalloc_DIR=${path.join(root, 'test', 'sanitize', 'mimalloc')}`,
  `-DARGONITE_ADDON_DIR=${path.dirname(addon)}`, `-DARGONITE_TEST_ADDON_DIR=${path.dirname(hooksAddon)}`,
  '-DARGONITE_TESTS=ON',
  '-DARGONITE_WERROR=ON', '-DARGONITE_STATIC_RUNTIME=OFF']));
must(run('cmake', ['--build', buildDir, '--parallel', '--target', 'native_tests', 'oracle_tests',
  'argonite_addon', 'argonite_addon_hooks']));

fs.rmSync(reports, { recursive: true, force: true });
fs.mkdirSync(reports, { recursive: true });
const common = `halt_on_error=1:abort_on_error=1:allocator_may_return_null=1:log_path=${reports}/asan`;
const ubsan = `halt_on_error=1:print_stacktrace=1:log_path=${reports}/ubsan`;

let status = 0;
if (!process.argv.includes('--skip-native')) {
  status ||= run('ctest', ['--test-dir', buildDir, '--output-on-failure', '-j', '2'],
    { ASAN_OPTIONS: `${common}:detect_leaks=1`, UBSAN_OPTIONS: ubsan });
}
if (!status && !process.argv.includes('--skip-js')) {
  const jsSuites = fs.readdirSync(path.join(root, 'test', 'js'))
    .filter((name) => name.endsWith('.test.js')).map((name) => path.join('test', 'js', name));
  status ||= run(process.execPath, ['--test', ...jsSuites], {
    LD_PRELOAD: output('clang', ['-print-file-name=libclang_rt.asan-x86_64.so']),
    ASAN_OPTIONS: `${common}:detect_leaks=0`,
    UBSAN_OPTIONS: ubsan,
    ARGONITE_ASAN_ADDON: addon,
    ARGONITE_ASAN_HOOKS_ADDON: hooksAddon,
    ARGONITE_UNDER_ASAN: '1',
    NODE_OPTIONS: `--require ${path.join(root, 'test', 'sanitize', 'asan_addon.js')}`,
  });
}
const found = fs.readdirSync(reports);
for (const file of found) {
  console.error(`\n== sanitizer report ${file}:\n${fs.readFileSync(path.join(reports, file), 'utf8')}`);
}
if (found.length) status ||= 1;
process.exit(status);
