// One Web Worker of argonite/wasm's pool, a module worker. Bundlers put @emnapi/core into it
// (the import below); on an unbundled page, which import maps do not reach, the first message
// names @emnapi/core's classic script to load instead. Messages that come before emnapi is
// here wait for it.
import { wireImports } from './wasm-host.mjs';

let handler = null;
const waiting = [];

async function loadCore(coreScript) {
  try {
    return await import('@emnapi/core/dist/emnapi-core.min.mjs');
  } catch (error) {
    if (!coreScript) throw error;
    // The classic build sets globalThis.emnapiCore.
    await import(/* @vite-ignore */ /* webpackIgnore: true */ coreScript);
    return globalThis.emnapiCore;
  }
}

async function start({ coreScript }) {
  const { instantiateNapiModuleSync, MessageHandler } = await loadCore(coreScript);
  handler = new MessageHandler({
    onLoad({ wasmModule, wasmMemory }) {
      return instantiateNapiModuleSync(wasmModule, {
        childThread: true,
        overwriteImports: (imports) => wireImports(imports, wasmMemory),
      });
    },
  });
  for (const event of waiting.splice(0)) handler.handle(event);
}

self.onmessage = (event) => {
  if (event.data?.argonite) {
    start(event.data.argonite).catch((error) => {
      // Unhandled in a worker, the error reaches the page's worker.onerror.
      setTimeout(() => { throw error; });
    });
  } else if (handler) {
    handler.handle(event);
  } else {
    waiting.push(event);
  }
};
