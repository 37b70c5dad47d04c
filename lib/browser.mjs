// argonite/wasm: the WebAssembly build in browsers, as plain ES modules that bundlers (vite,
// webpack, esbuild) and import maps understand. `await load()` gives the same exports object as
// the native module. In a cross-origin isolated page (COOP/COEP headers: SharedArrayBuffer is
// available) the async forms run on Web Workers; elsewhere the build without threads loads and
// every call, async forms included, computes on the calling thread: use the Sync forms there,
// or run the module itself in a Worker. Node, Bun and Deno get lib/wasm-node.mjs instead.
// emnapi's own minified build: terser, as webpack runs it, breaks the unminified one (it inlines
// a function whose variables then shadow the caller's options).
import { instantiateNapiModule } from '@emnapi/core/dist/emnapi-core.min.mjs';
import { createContext } from '@emnapi/runtime';
import { createMemory, wireImports } from './wasm-host.mjs';

const HEX = Array.from({ length: 256 }, (_, b) => b.toString(16).padStart(2, '0'));

// What results are made of where the page has no Buffer: a Uint8Array with the statics emnapi
// calls to make one, and toString for the encodings results are read in.
export class BufferStandIn extends Uint8Array {
  static alloc(size) {
    return new BufferStandIn(size);
  }
  static from(source, offset = 0, length = undefined) {
    if (source instanceof ArrayBuffer || (typeof SharedArrayBuffer === 'function' && source instanceof SharedArrayBuffer)) {
      return new BufferStandIn(source, offset, length ?? source.byteLength - offset);
    }
    const copy = new BufferStandIn(source.length);
    copy.set(source);
    return copy;
  }
  static isBuffer(value) {
    return value instanceof BufferStandIn;
  }
  toString(encoding = 'utf8') {
    switch (String(encoding).toLowerCase()) {
      case 'utf8':
      case 'utf-8':
        return new TextDecoder().decode(this);
      case 'hex': {
        let text = '';
        for (const byte of this) text += HEX[byte];
        return text;
      }
      case 'base64': {
        let binary = '';
        for (let at = 0; at < this.length; at += 0x8000) {
          binary += String.fromCharCode(...this.subarray(at, at + 0x8000));
        }
        return btoa(binary);
      }
      default: {
        const error = new TypeError(`Unknown encoding: ${encoding}`);
        error.code = 'ERR_UNKNOWN_ENCODING';
        throw error;
      }
    }
  }
}

// The URL of @emnapi/core's classic script where an import map gives one ("@emnapi/core/"):
// a worker loads it when no bundler has put emnapi into the worker itself. Not a literal:
// webpack would resolve it at build time, where the package does not export that file.
const CORE_SCRIPT = '@emnapi/core/dist/emnapi-core.min.js';
function coreScriptFromImportMap() {
  try {
    return import.meta.resolve(CORE_SCRIPT);
  } catch {
    return undefined;
  }
}

// Each URL written out, as new URL('literal', import.meta.url): the form bundlers rewrite.
const WASM = {
  threads: () => new URL('../prebuilds/wasm32/argonite.wasm', import.meta.url),
  single: () => new URL('../prebuilds/wasm32/argonite-st.wasm', import.meta.url),
};

/**
 * Loads the module. Options:
 * - `wasmDir`: URL of the folder holding argonite.wasm and argonite-st.wasm (default: the
 *   package's prebuilds/wasm32/, which bundlers that rewrite new URL(..., import.meta.url) copy).
 * - `threads`: false loads the build without threads even where workers could be used.
 * - `workers`: how many Web Workers compute async calls (default 4).
 * - `coreScript`: URL of @emnapi/core's classic script (dist/emnapi-core.min.js) for the
 *   workers where no bundler brought emnapi into them (default: as the import map resolves it).
 */
export async function load(options = {}) {
  const threads = options.threads !== false && globalThis.crossOriginIsolated === true;
  const workers = options.workers ?? 4;
  // Given URLs are relative to this module (a bundle's chunk, once bundled); not written as
  // new URL(x, import.meta.url), which webpack would take for a file to bundle.
  const here = import.meta.url;
  const file = options.wasmDir !== undefined
    ? new URL(threads ? 'argonite.wasm' : 'argonite-st.wasm', new URL(options.wasmDir, here))
    : (threads ? WASM.threads() : WASM.single());
  const coreScript = options.coreScript !== undefined
    ? new URL(options.coreScript, here).href : coreScriptFromImportMap();
  const context = createContext();
  if (!context.feature.Buffer) context.feature.Buffer = BufferStandIn;
  const memory = createMemory(threads);
  const response = await fetch(file);
  if (!response.ok) throw new Error(`argonite: cannot fetch ${file}: ${response.status}`);
  const { napiModule } = await instantiateNapiModule(await response.arrayBuffer(), {
    context,
    filename: String(file),
    asyncWorkPoolSize: threads ? workers : 0,
    onCreateWorker() {
      const worker = new Worker(new URL('./browser-worker.mjs', import.meta.url), { type: 'module', name: 'argonite' });
      // Before emnapi's first message: what the worker must load, if anything.
      worker.postMessage({ argonite: { coreScript } });
      return worker;
    },
    overwriteImports: (imports) => wireImports(imports, memory, { context }),
  });
  return napiModule.exports;
}

/** Whether load() gives async forms on Web Workers here (the page is cross-origin isolated). */
export const workersAvailable = () => globalThis.crossOriginIsolated === true;

export default load;
