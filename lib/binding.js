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
// installed argonite, found as Node would from the bundle (its node_modules folders upwards).
// No require.resolve: webpack replaces it with a module id.
function installedFrom(dir) {
  for (let at = dir; ; at = path.dirname(at)) {
    const candidate = path.join(at, 'node_modules', 'argonite');
    if (packageRoot(candidate)) return fs.realpathSync(candidate);
    if (path.dirname(at) === at) return null;
  }
}

function findRoot() {
  const own = path.join(__dirname, '..');
  if (packageRoot(own)) return { root: own, bundled: false };
  const starts = [__dirname, process.argv[1] && path.dirname(path.resolve(process.argv[1])), process.cwd()];
  for (const start of starts.filter(Boolean)) {
    const root = installedFrom(start);
    if (root) return { root, bundled: true };
  }
  return { root: null, bundled: true };
}

function candidatesIn(root) {
  return [
    path.join(root, 'build', 'Release', 'argonite.node'),
    path.join(root, 'prebuilds', target, 'argonite.node'),
  ];
}

const { root, bundled } = findRoot();
const candidates = root ? candidatesIn(root) : [];

const inDeno = typeof globalThis.Deno === 'object' && globalThis.Deno !== null;

function hint(tried) {
  if (!root) {
    return 'argonite seems to be bundled into another file, and no node_modules/argonite is found ' +
      'from it; install argonite beside the bundle, or mark it as external in the bundler ' +
      '(esbuild --external:argonite, webpack externals: { argonite: \'commonjs argonite\' })';
  }
  // Deno refuses native code without --allow-ffi: its error names the file, not the flag.
  if (inDeno && tried.some((line) => /--allow-ffi/.test(line))) {
    return 'Deno loads native addons only with --allow-ffi (run with --allow-read --allow-ffi)';
  }
  let prebuilt = [];
  try {
    prebuilt = fs.readdirSync(path.join(root, 'prebuilds')).filter((name) => name !== 'wasm32');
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

// As require() loads an addon, cache entry included (a later require of the file gives the
// same exports), but without a require of a computed path, which bundlers try to resolve.
function openAddon(file) {
  const cache = require.cache;
  if (cache[file]) return cache[file].exports;
  const { Module } = require('node:module');
  const addon = new Module(file, module);
  addon.filename = file;
  process.dlopen(addon, path.toNamespacedPath(file));
  addon.loaded = true;
  cache[file] = addon;
  return addon.exports;
}

// The WebAssembly build of this package or, bundled, of the installed one, run from there with
// Node's own require (bundlers break emnapi's worker set-up); tools.backend() reads the state
// of the copy this file sees.
function loadWasm() {
  const here = require('./wasm');
  if (!bundled || !root) return here.load();
  const { createRequire } = require('node:module');
  const loaded = createRequire(path.join(root, 'package.json'))('./lib/wasm.js').load();
  here.state.file = loaded.file;
  return loaded;
}

const WARNING = { type: 'ArgoniteWarning', code: 'ARGONITE_WASM_FALLBACK' };
let warned = false;

// The WebAssembly build (lib/wasm.js) is the last resort, or the only choice with
// ARGONITE_WASM=1; `native: true` (the install step) asks for the addon alone. Falling back
// says so once per process, naming why and what to do.
function load({ native = false } = {}) {
  if (!native && wasmAsked()) return loadWasm();
  const tried = [];
  for (const file of candidates) {
    if (!fs.existsSync(file)) {
      tried.push(`${file}: not found`);
      continue;
    }
    try {
      return { file, exports: openAddon(file) };
    } catch (error) {
      tried.push(`${file}: ${String(error.message).split('\n')[0]}`);
    }
  }
  if (!root) tried.push('node_modules/argonite: not found from the bundle');
  const why = `argonite: no native addon loads on ${target}: ${hint(tried)}. ` +
    `Tried:\n  ${tried.join('\n  ')}`;
  if (!native) {
    try {
      const loaded = loadWasm();
      if (!warned) {
        warned = true;
        process.emitWarning(`${why}\nUsing the WebAssembly build instead (several times slower; ` +
          'ARGONITE_WASM=1 chooses it without this warning).', WARNING);
      }
      return loaded;
    } catch (error) {
      tried.push(`WebAssembly build: ${String(error.message).split('\n')[0]}`);
    }
  }
  const error = new Error(`argonite: no native addon loads on ${target}: ${hint(tried)}. ` +
    `Tried:\n  ${tried.join('\n  ')}`);
  error.code = 'MODULE_NOT_FOUND';
  throw error;
}

module.exports = { load, candidates, target, WARNING };
