'use strict';
// argonite/wasm in Node, Bun and Deno, for require(): the WebAssembly build as the resolver
// (lib/binding.js) finds and runs it (async calls on worker threads, as many as
// UV_THREADPOOL_SIZE, 4 unless set), behind the browser entry's load(). The browser's options
// (wasmDir, threads, workers, coreScript) do not apply here. tools.backend() keeps naming what
// require('argonite') loaded.
let loaded = null;

async function load() {
  loaded ??= require('./binding').loadWasm().exports;
  return loaded;
}

const workersAvailable = () => true;

module.exports = { load, workersAvailable, default: load };
