// argonite/wasm in Node, Bun and Deno: the WebAssembly build as the package's loader runs it
// (lib/wasm.js: async calls on worker threads, as many as UV_THREADPOOL_SIZE, 4 unless set),
// behind the browser entry's load(). The browser's options (wasmDir, threads, workers,
// coreScript) do not apply here.
import { createRequire } from 'node:module';
import { BufferStandIn } from './browser.mjs';

const require = createRequire(import.meta.url);
let loaded = null;

// tools.backend() keeps naming what require('argonite') loaded.
export async function load() {
  if (!loaded) {
    const wasm = require('./wasm.js');
    const { file } = wasm.state;
    loaded = wasm.load().exports;
    wasm.state.file = file;
  }
  return loaded;
}

export const workersAvailable = () => true;
export { BufferStandIn };
export default load;
