'use strict';
// The one resolver of this package: where argonite is installed, which build serves (a build
// from source, the prebuilt binary of this platform, or the WebAssembly build) and, once one
// has loaded, which. Every entry (index.js, index.mjs, tools, argonite/wasm in Node, the
// command line) goes through it.
//
// Where the package is: this file's own package; or, when a bundler has copied this file out of
// it, the argonite installed where the bundle's own folder or the main script's folder finds it
// (node_modules upwards, or Yarn Plug'n'Play's map), of the version the bundle was built with.
// Never the working directory: that is wherever the process was started.
const fs = require('node:fs');
const path = require('node:path');
const { VERSION, refuseOtherVersion, notFoundFrom } = require('./version');

const inDeno = typeof globalThis.Deno === 'object' && globalThis.Deno !== null;

// Deno refuses reads without --allow-read: the package is there, only unreadable.
function denied(error) {
  return inDeno && (error?.name === 'NotCapable' || error?.name === 'PermissionDenied');
}
let readDenied = false;

function manifestOf(dir) {
  try {
    const manifest = JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8'));
    return manifest.name === 'argonite' ? manifest : null;
  } catch (error) {
    if (denied(error)) readDenied = true;
    return null;
  }
}

// The target names of the prebuilt binaries: <process.platform>-<process.arch>, with -musl for
// Linux on musl (lib/libc.js says which C library this process runs on). scripts/targets.json
// lists them; the build reads the same table.
const target = `${process.platform}-${process.arch}` +
  (process.platform === 'linux' && require('./libc').libcOf() === 'musl' ? '-musl' : '');

function targetsIn(root) {
  try {
    return JSON.parse(fs.readFileSync(path.join(root, 'scripts', 'targets.json'), 'utf8'));
  } catch {
    return [];
  }
}

// Node's own search from a folder: node_modules/argonite there or in a parent.
function fromNodeModules(dir) {
  for (let at = dir; ; at = path.dirname(at)) {
    const candidate = path.join(at, 'node_modules', 'argonite');
    if (manifestOf(candidate)) return fs.realpathSync(candidate);
    if (path.dirname(at) === at) return null;
  }
}

// Yarn Plug'n'Play keeps no node_modules: its map says where argonite is for the package that
// owns `dir` (the module API it installs; absent elsewhere).
function fromPnp(dir) {
  const { findPnpApi } = require('node:module');
  if (typeof findPnpApi !== 'function') return null;
  try {
    const api = findPnpApi(dir);
    const found = api && api.resolveToUnqualified('argonite', `${dir}${path.sep}`);
    return found && manifestOf(found) ? found : null;
  } catch {
    return null;
  }
}

// The folders a bundle holding this file may find the package from: its own, and the main
// script's (absolute paths only: a relative one would be read against the working directory).
function bundleFolders() {
  const folders = [];
  if (typeof __dirname === 'string' && path.isAbsolute(__dirname)) folders.push(__dirname);
  const main = process.argv[1];
  if (main && path.isAbsolute(main)) folders.push(path.dirname(main));
  return [...new Set(folders)];
}

function findRoot() {
  const own = typeof __dirname === 'string' ? path.join(__dirname, '..') : null;
  if (own && manifestOf(own)) return { root: own, bundled: false, searched: [] };
  const searched = bundleFolders();
  for (const dir of searched) {
    const root = fromPnp(dir) ?? fromNodeModules(dir);
    if (!root) continue;
    refuseOtherVersion(root, manifestOf(root).version);
    return { root, bundled: true, searched };
  }
  return { root: null, bundled: true, searched };
}

// Found once, when this file loads; a version mismatch is thrown by load().
let found;
let foundError = null;
try {
  found = findRoot();
} catch (error) {
  foundError = error;
  found = { root: null, bundled: true, searched: [] };
}
const where = () => found;

// Where `argonite build-native` puts its build: the package's own build/Release when the
// package's folder can be written, else a folder of the user's cache named by version and
// target (a Plug'n'Play zip, a read-only image, Deno's cache).
function userBuildDir() {
  try {
    const os = require('node:os');
    const base = process.env.XDG_CACHE_HOME ||
      (process.platform === 'win32' ? process.env.LOCALAPPDATA : null) ||
      path.join(os.homedir(), process.platform === 'darwin' ? 'Library/Caches' : '.cache');
    return path.isAbsolute(base) ? path.join(base, 'argonite', VERSION, target) : null;
  } catch {
    return null; // Deno without --allow-env or --allow-sys
  }
}

function nativeCandidates(root) {
  if (!root) return [];
  const user = userBuildDir();
  return [
    path.join(root, 'build', 'Release', 'argonite.node'),
    ...(user ? [path.join(user, 'argonite.node')] : []),
    path.join(root, 'prebuilds', target, 'argonite.node'),
  ];
}

function wasmCandidates(root) {
  if (!root) return [];
  return [
    path.join(root, 'build', 'wasm', 'argonite.wasm'),
    path.join(root, 'prebuilds', 'wasm32', 'argonite.wasm'),
  ];
}

// The files tried, in order; tests replace their entries.
const candidates = nativeCandidates(found.root);
const wasmFiles = wasmCandidates(found.root);

const BUILD_COMMAND = 'npx argonite build-native';

// Yarn Plug'n'Play keeps a package in a zip archive unless it is unplugged (this one asks to be,
// by preferUnplugged, which dependenciesMeta can override): no native code opens or builds there.
const inZipArchive = (dir) => /\.zip[\\/]/.test(dir);
const UNPLUG = 'the package is inside a zip archive of Yarn Plug\'n\'Play, where native code cannot be ' +
  'opened or built: run `yarn unplug argonite`';

function hint(tried) {
  const { root, searched } = where();
  if (readDenied) {
    return 'Deno denies reading the package: run with --allow-read (and --allow-ffi for the native addon)';
  }
  if (!root) {
    return notFoundFrom(searched.length ? searched.join(' or ') : 'the bundle');
  }
  // Deno refuses native code without --allow-ffi: its error names the file, not the flag.
  if (inDeno && tried.some((line) => /--allow-ffi/.test(line))) {
    return 'Deno loads native addons only with --allow-ffi (run with --allow-read --allow-ffi)';
  }
  if (inZipArchive(root)) return UNPLUG;
  const targets = targetsIn(root);
  const which = !targets.includes(target) ? `no prebuilt binary for ${target} (there are: ${targets.join(', ') || 'none'})`
    : !fs.existsSync(path.join(root, 'prebuilds', target, 'argonite.node')) ? `no prebuilt binary for ${target} in this copy of the package`
    : `the prebuilt binary for ${target} did not load`;
  return `${which}; build the native addon with \`${BUILD_COMMAND}\` ` +
    '(needs cmake and a C++20 compiler; see docs/deploying.md)';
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
  const { Module } = require('node:module');
  // Bundled into an ES module by rollup, this file has no require.cache.
  let cache = Module._cache;
  try {
    cache = require.cache ?? cache;
  } catch {}
  if (cache && cache[file]) return cache[file].exports;
  const addon = new Module(file, typeof module === 'object' ? module : undefined);
  addon.filename = file;
  process.dlopen(addon, path.toNamespacedPath(file));
  addon.loaded = true;
  if (cache) cache[file] = addon;
  return addon.exports;
}

// The WebAssembly build, run by the installed package's own lib/wasm.js with Node's require
// (bundlers break emnapi's worker set-up). Leaves `state` alone: argonite/wasm loads it beside
// the native addon.
function loadWasm() {
  if (foundError) throw foundError;
  const file = wasmFiles.find((candidate) => fs.existsSync(candidate));
  if (!file) {
    const error = new Error(`argonite: no WebAssembly build found; tried ${wasmFiles.join(', ') || 'nothing'}`);
    error.code = 'MODULE_NOT_FOUND';
    throw error;
  }
  const { root, bundled } = where();
  const wasm = bundled ? require('node:module').createRequire(path.join(root, 'package.json'))('./lib/wasm.js')
    : require('./wasm');
  return wasm.load(file);
}

const WARNING = { type: 'ArgoniteWarning', code: 'ARGONITE_WASM_FALLBACK' };
let warned = false;

// Which build `load` gave this process: 'native' or 'wasm', and its file (tools.backend()).
const state = { backend: null, file: null };

function served(loaded, backend) {
  state.backend = backend;
  state.file = loaded.file;
  return loaded;
}

// The WebAssembly build is the last resort, or the only choice with ARGONITE_WASM=1;
// `native: true` asks for the addon alone. Falling back says so once per process, naming why
// and what to do.
function load({ native = false } = {}) {
  if (foundError) throw foundError;
  if (!native && wasmAsked()) return served(loadWasm(), 'wasm');
  const tried = [];
  for (const file of candidates) {
    if (!fs.existsSync(file)) {
      tried.push(`${file}: not found`);
      continue;
    }
    try {
      return served({ file, exports: openAddon(file) }, 'native');
    } catch (error) {
      tried.push(`${file}: ${String(error.message).split('\n')[0]}`);
    }
  }
  if (!where().root) tried.push('an installed argonite: not found from the bundle');
  const why = `argonite: no native addon loads on ${target}: ${hint(tried)}. ` +
    `Tried:\n  ${tried.join('\n  ')}`;
  if (!native && where().root) {
    try {
      const loaded = loadWasm();
      if (!warned) {
        warned = true;
        process.emitWarning(`${why}\nUsing the WebAssembly build instead (several times slower; ` +
          'ARGONITE_WASM=1 chooses it without this warning).', WARNING);
      }
      return served(loaded, 'wasm');
    } catch (error) {
      tried.push(`WebAssembly build: ${String(error.message).split('\n')[0]}`);
    }
  }
  const error = new Error(`argonite: no native addon loads on ${target}: ${hint(tried)}. ` +
    `Tried:\n  ${tried.join('\n  ')}`);
  error.code = 'MODULE_NOT_FOUND';
  throw error;
}

// The package's folder (null when none is found), for the command line's build-native.
const packageRoot = () => where().root;

module.exports = { load, loadWasm, candidates, wasmFiles, target, targetsIn, state, WARNING, VERSION,
  packageRoot, userBuildDir, BUILD_COMMAND, inZipArchive, UNPLUG };
