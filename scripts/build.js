#!/usr/bin/env node
'use strict';
// Configures and builds the addon and the native tests with CMake; quick when up to date.
//   node scripts/build.js [--no-tests] [--out DIR --build-dir DIR]
// --out puts argonite.node in DIR (default build/Release), --build-dir CMake's files (default
// build/cmake): `argonite build-native` passes both where the package's folder is read-only.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const option = (name) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? path.resolve(process.argv[at + 1]) : null;
};
const buildDir = option('--build-dir') ?? path.join(root, 'build', 'cmake');
const outDir = option('--out');
// A package installed from the registry ships no tests.
const withTests = !process.argv.includes('--no-tests') &&
  fs.existsSync(path.join(root, 'test', 'native', 'CMakeLists.txt'));

function run(command, args) {
  const result = spawnSync(command, args, { cwd: root, stdio: 'inherit' });
  if (result.error) {
    console.error(`argonite: cannot run ${command}: ${result.error.message}`);
    process.exit(1);
  }
  if (result.status !== 0) process.exit(result.status ?? 1);
}

function has(command) {
  return spawnSync(command, ['--version'], { stdio: 'ignore' }).status === 0;
}

if (!has('cmake')) {
  console.error('argonite: cmake is needed to build from source (Debian: apt-get install cmake g++ libmimalloc-dev)');
  process.exit(1);
}

// A checkout (with its tests) is a development build: warnings are errors there, never in a
// user's build from source.
const args = ['-S', root, '-B', buildDir, '-DCMAKE_BUILD_TYPE=Release',
  `-DARGONITE_TESTS=${withTests ? 'ON' : 'OFF'}`, `-DARGONITE_WERROR=${withTests ? 'ON' : 'OFF'}`];
if (outDir) args.push(`-DARGONITE_ADDON_DIR=${outDir}`);
if (!fs.existsSync(path.join(buildDir, 'CMakeCache.txt')) && has('ninja')) args.push('-G', 'Ninja');
run('cmake', args);
run('cmake', ['--build', buildDir, '--parallel', ...(withTests ? [] : ['--target', 'argonite_addon'])]);
