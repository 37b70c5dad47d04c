// argonite/wasm: the WebAssembly build in browsers (and other JavaScript hosts with
// WebAssembly and ES modules). `await load()` gives the same exports object as the native
// module. In a cross-origin isolated page (COOP/COEP headers: SharedArrayBuffer is available)
// the async forms run on Web Workers; elsewhere the build without threads loads and every call,
// async forms included, computes on the calling thread: use the Sync forms there, or run the
// module itself in a Worker. Needs @emnapi/core and @emnapi/runtime resolvable by name (a
// bundler, or an import map with "@emnapi/core", "@emnapi/wasi-threads", "@emnapi/runtime" and
// the prefix "@emnapi/core/").
import { instantiateNapiModule } from '@emnapi/core';
import { createContext } from '@emnapi/runtime';
import './wasm-host.js';

const host = globalThis.argoniteWasmHost;

// Where the page has no Buffer: a Uint8Array with the few statics emnapi calls to make one.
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
    if (encoding === 'hex') return Array.from(this, (b) => b.toString(16).padStart(2, '0')).join('');
    return new TextDecoder().decode(this);
  }
}

function defaultCoreScript() {
  try {
    return import.meta.resolve('@emnapi/core/dist/emnapi-core.min.js');
  } catch {
    return undefined;
  }
}

/**
 * Loads the module. Options:
 * - `wasmDir`: URL of the folder holding argonite.wasm and argonite-st.wasm (default: the
 *   package's prebuilds/wasm32/).
 * - `threads`: false loads the build without threads even where workers could be used.
 * - `workers`: how many Web Workers compute async calls (default 4).
 * - `coreScript`: URL of @emnapi/core's classic script (dist/emnapi-core.min.js) for the
 *   workers, which cannot use import maps.
 */
export async function load(options = {}) {
  const wasmDir = new URL(options.wasmDir ?? '../prebuilds/wasm32/', import.meta.url);
  const threads = options.threads !== false && globalThis.crossOriginIsolated === true;
  const workers = options.workers ?? 4;
  const coreScript = options.coreScript ?? defaultCoreScript();
  const context = createContext();
  if (!context.feature.Buffer) context.feature.Buffer = BufferStandIn;
  const memory = host.createMemory(threads);
  const file = new URL(threads ? 'argonite.wasm' : 'argonite-st.wasm', wasmDir);
  const response = await fetch(file);
  if (!response.ok) throw new Error(`argonite: cannot fetch ${file}: ${response.status}`);
  const workerUrl = new URL('./browser-worker.js', import.meta.url);
  if (threads && !coreScript) throw new Error('argonite: options.coreScript is needed for the workers');
  if (threads) workerUrl.searchParams.set('core', new URL(coreScript, import.meta.url).href);
  workerUrl.searchParams.set('host', new URL('./wasm-host.js', import.meta.url).href);
  const { napiModule } = await instantiateNapiModule(await response.arrayBuffer(), {
    context,
    filename: file.href,
    asyncWorkPoolSize: threads ? workers : 0,
    onCreateWorker: () => new Worker(workerUrl, { name: 'argonite' }),
    overwriteImports(imports) {
      imports.env.memory = memory;
      imports.argonite = host.hostImports(memory);
      host.matchNode(imports.napi);
      return imports;
    },
  });
  return napiModule.exports;
}

/** Whether load() gives async forms on Web Workers here (the page is cross-origin isolated). */
export const workersAvailable = () => globalThis.crossOriginIsolated === true;

export default load;
