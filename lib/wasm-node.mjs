// argonite/wasm in Node, Bun and Deno: the WebAssembly build as the package's loader runs it
// (lib/wasm.js: async calls on worker threads, as many as UV_THREADPOOL_SIZE, 4 unless set),
// behind the browser entry's load(). The browser's options (wasmDir, threads, workers,
// coreScript) do not apply here.
import { createRequire } from 'node:module';
import { BufferStandIn } from './browser.mjs';

const require = createRequire(import.meta.url);
let loaded = null;

export async function load() {
  loaded ??= require('./wasm.js').load().exports;
  return loaded;
}

export const workersAvailable = () => true;
export { BufferStandIn };
export default load;
