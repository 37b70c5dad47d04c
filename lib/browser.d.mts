// argonite/wasm: declarations that stand alone (no @types/node, no Buffer), for browsers and
// bundlers as for Node, Bun and Deno. Byte results are typed as what every host gives: a
// Uint8Array (a BufferStandIn where the page has no Buffer, a Buffer in Node). What it shares
// with the native entries is declared once in api.d.ts.
import type { AlgorithmEnum, VersionEnum, Functions, SignalLike } from './api.js';

export type {
  AlgorithmEnum, VersionEnum, Algorithm, Version, Input, Options, SignalLike, ErrorCode, ArgoniteError,
} from './api.js';

/** Names of the asynchronous task types; they cannot be constructed. */
export interface TaskClass {
  readonly prototype: object;
}

/** The module's exports: the same object, keys and behaviour as `require('argonite')`. */
export interface Argonite extends Functions<Uint8Array, SignalLike> {
  readonly Algorithm: AlgorithmEnum;
  readonly Version: VersionEnum;
  readonly HashTask: TaskClass;
  readonly RawHashTask: TaskClass;
  readonly VerifyTask: TaskClass;
}

export interface LoadOptions {
  /** URL of the folder with argonite.wasm and argonite-st.wasm; default the package's prebuilds/wasm32/. */
  wasmDir?: string | URL | undefined;
  /** false: the build without threads even in a cross-origin isolated page. */
  threads?: boolean | undefined;
  /** Web Workers for async calls (cross-origin isolated pages only); default 4. */
  workers?: number | undefined;
  /** URL of @emnapi/core's classic script (dist/emnapi-core.min.js), for workers no bundler built. */
  coreScript?: string | URL | undefined;
}

/**
 * Loads the WebAssembly build. In a browser, async forms run on Web Workers when the page is
 * cross-origin isolated; otherwise every call computes on the calling thread. In Node, Bun and
 * Deno it is the package's own WebAssembly loader (worker threads), and the options do not apply.
 */
export declare function load(options?: LoadOptions): Promise<Argonite>;
export default load;

/** Whether load() gives async forms on workers here. */
export declare function workersAvailable(): boolean;

/** Results where the page has no Buffer: a Uint8Array that reads as text like a Buffer. */
export declare class BufferStandIn extends Uint8Array {
  static alloc(size: number): BufferStandIn;
  static isBuffer(value: unknown): value is BufferStandIn;
  /** Throws a TypeError (code ERR_UNKNOWN_ENCODING) for any other encoding. */
  toString(encoding?: 'utf8' | 'utf-8' | 'hex' | 'base64'): string;
}
