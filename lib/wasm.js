'use strict';
// The WebAssembly build in Node: the same module as the addon, compiled to wasm32 and run
// through emnapi, asynchronous calls on a pool of worker threads. lib/binding.js, which finds
// the .wasm file, falls back to it when no native addon loads, and ARGONITE_WASM=1 forces it.
const fs = require('node:fs');
const path = require('node:path');
const { webcrypto } = require('node:crypto');
const { reserveMemory, workersShortage, kWorkerCodeRangeMb } = require('./address-space');

const root = path.join(__dirname, '..');

// As libuv's pool for the addon: UV_THREADPOOL_SIZE, 4 unless set.
function poolSize() {
  const size = Number.parseInt(process.env.UV_THREADPOOL_SIZE ?? '', 10);
  return Number.isInteger(size) && size > 0 ? Math.min(size, 1024) : 4;
}

// The instances loaded in this realm, by file and package version. A second load of this
// package (its require cache entries deleted, as watch modes and test isolation do) takes the
// instance already running, with its workers and memory; another installed copy of the
// package, or another version in its place, gets its own.
const loadedKey = Symbol.for('argonite.wasm.loaded');

function packageVersion() {
  try {
    return JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8')).version ?? '';
  } catch {
    return '';
  }
}

function loaded() {
  if (!Object.prototype.hasOwnProperty.call(globalThis, loadedKey)) {
    Object.defineProperty(globalThis, loadedKey, { value: new Map() });
  }
  return globalThis[loadedKey];
}

// emnapi starts the pool's workers when the first asynchronous call is queued, inside the
// module, where an exception thrown would skip the module's own clean-up: the first call of
// each async form checks the room for them first, and rejects if there is none.
function startWorkersWithRoom(exports, count) {
  let started = false;
  for (const name of ['hash', 'hashRaw', 'verify']) {
    const call = exports[name];
    exports[name] = {
      [name](...args) {
        if (!started) {
          const error = workersShortage(count);
          if (error) return Promise.reject(error);
          started = true;
        }
        return call(...args);
      },
    }[name];
  }
}

function instantiate(file) {
  const { instantiateNapiModuleSync } = require('@emnapi/core');
  const { getDefaultContext } = require('@emnapi/runtime');
  const { Worker } = require('node:worker_threads');
  const { createMemory, wireImports } = require('./wasm-host');
  const memory = reserveMemory(createMemory);
  const context = getDefaultContext();
  const workers = poolSize();
  const { napiModule } = instantiateNapiModuleSync(new WebAssembly.Module(fs.readFileSync(file)), {
    context,
    filename: file,
    asyncWorkPoolSize: workers,
    // Worker code is emnapi's and a little of ours: V8's default code range per isolate (128 MiB
    // to 512 MiB of address space) is what a tight address-space limit runs out of first.
    onCreateWorker: () => new Worker(path.join(__dirname, 'wasm-worker.js'),
      { resourceLimits: { codeRangeSizeMb: kWorkerCodeRangeMb } }),
    overwriteImports: (imports) => wireImports(imports, memory, { context, cryptoObject: webcrypto }),
  });
  startWorkersWithRoom(napiModule.exports, workers);
  return { exports: napiModule.exports, memory };
}

// One function returning a SIMD128 constant: what an engine without Wasm SIMD refuses.
const SIMD_PROBE = Uint8Array.from([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
  10, 22, 1, 20, 0, 253, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11]);

// The file to run in this process, or why none can run, said before compiling rather than left
// to the compiler's own words. An engine without Wasm SIMD (V8 on POWER) takes the build without
// it from the same folder. On a big-endian host (IBM Z) emnapi, the module's Node-API layer,
// reads and writes parts of the shared memory in the host's byte order: a thread-safe
// function's count, state and queue then disagree with the module, calls waiting for memory
// are never admitted and the process does not exit.
function fileHere(file) {
  if (new Uint8Array(new Uint16Array([1]).buffer)[0] === 0) {
    return { why: `the WebAssembly build does not run on a big-endian host (${process.arch})` };
  }
  if (WebAssembly.validate(SIMD_PROBE)) return { file };
  const portable = path.join(path.dirname(file), 'argonite-nosimd.wasm');
  if (fs.existsSync(portable)) return { file: portable };
  return { why: `this JavaScript engine has no WebAssembly SIMD (V8 on POWER has none), and ${portable}, ` +
    'the build without it, is missing' };
}

// `found` is the .wasm file the resolver found (lib/binding.js); without it, the resolver's.
function load(found) {
  if (found === undefined) return require('./binding').loadWasm();
  const { file, why } = fileHere(found);
  if (why) {
    const error = new Error(`argonite: ${why}`);
    error.code = 'MODULE_NOT_FOUND';
    throw error;
  }
  const instances = loaded();
  const key = `${file}@${packageVersion()}`;
  if (!instances.has(key)) instances.set(key, instantiate(file));
  const { exports, memory } = instances.get(key);
  state.memory = memory;
  return { file, exports };
}

// The memory of the instance last loaded, for tests (lib/binding.js says which build serves).
const state = { memory: null };

module.exports = { load, state };
