'use strict';
// Finds the native addon of this package: a build from source when there is one (it exists only
// when someone asked for it or no prebuilt binary loaded at install time), else the prebuilt
// binary for this platform and architecture.
const fs = require('node:fs');
const path = require('node:path');

// Linux has a binary for each C library (lib/libc.js says which this process runs on).
const target = `${process.platform}-${process.arch}` +
  (process.platform === 'linux' && require('./libc').libcOf() === 'musl' ? '-musl' : '');

function packageRoot(dir) {
  try {
    return JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8')).name === 'argonite';
  } catch {
    return false;
  }
}

// A bundler may have copied this file out of the package: the binaries are then only where npm
// installed argonite, if anywhere.
function findRoot() {
  const own = path.join(__dirname, '..');
  if (packageRoot(own)) return { root: own, bundled: false };
  try {
    return { root: path.dirname(require.resolve('argonite/package.json')), bundled: true };
  } catch {
    return { root: null, bundled: true };
  }
}

function candidatesIn(root) {
  return [
    path.join(root, 'build', 'Release', 'argonite.node'),
    path.join(root, 'prebuilds', target, 'argonite.node'),
  ];
}

const { root, bundled } = findRoot();
const candidates = root ? candidatesIn(root) : [];

function hint() {
  if (bundled) {
    return 'argonite seems to be bundled into another file; mark it as external in the bundler ' +
      '(for example esbuild --external:argonite, webpack externals) so that it loads from ' +
      'node_modules/argonite with its binaries';
  }
  let prebuilt = [];
  try {
    prebuilt = fs.readdirSync(path.join(root, 'prebuilds'));
  } catch {}
  const which = prebuilt.includes(target) ? `the prebuilt binary for ${target} did not load`
    : `no prebuilt binary for ${target} (there are: ${prebuilt.join(', ') || 'none'})`;
  return `${which}; reinstall with \`npm install argonite --build-from-source\` ` +
    '(needs cmake, a C++20 compiler and mimalloc)';
}

// Deno without --allow-env throws on reading the environment: the variable is then unset.
function wasmAsked() {
  try {
    return process.env.ARGONITE_WASM === '1';
  } catch {
    return false;
  }
}

// The WebAssembly build (lib/wasm.js) is the last resort, or the only choice with
// ARGONITE_WASM=1; `native: true` (the install step) asks for the addon alone.
function load({ native = false } = {}) {
  if (!native && wasmAsked()) return require('./wasm').load();
  const tried = [];
  for (const file of candidates) {
    if (!fs.existsSync(file)) {
      tried.push(`${file}: not found`);
      continue;
    }
    try {
      return { file, exports: require(file) };
    } catch (error) {
      tried.push(`${file}: ${error.message.split('\n')[0]}`);
    }
  }
  if (!root) tried.push('node_modules/argonite: not found beside the bundle');
  if (!native) {
    try {
      return require('./wasm').load();
    } catch (error) {
      tried.push(`WebAssembly build: ${error.message.split('\n')[0]}`);
    }
  }
  const error = new Error(`argonite: no native addon loads on ${target}: ${hint()}. ` +
    `Tried:\n  ${tried.join('\n  ')}`);
  error.code = 'MODULE_NOT_FOUND';
  throw error;
}

module.exports = { load, candidates, target };
