import type * as argonite from '../index.js';

/** The module's exports, as `require('argonite')` gives them in Node. */
export type Argonite = typeof argonite;

export interface LoadOptions {
  /** URL of the folder with argonite.wasm and argonite-st.wasm; default the package's prebuilds/wasm32/. */
  wasmDir?: string | URL | undefined;
  /** false: the build without threads even in a cross-origin isolated page. */
  threads?: boolean | undefined;
  /** Web Workers for async calls (cross-origin isolated pages only); default 4. */
  workers?: number | undefined;
  /** URL of @emnapi/core's classic script (dist/emnapi-core.min.js), loaded by each worker. */
  coreScript?: string | URL | undefined;
}

/**
 * Loads the WebAssembly build. Async forms run on Web Workers when the page is cross-origin
 * isolated; otherwise every call computes on the calling thread.
 */
export declare function load(options?: LoadOptions): Promise<Argonite>;
export default load;

/** Whether load() gives async forms on Web Workers here. */
export declare function workersAvailable(): boolean;

/** What results are made of where the page has no Buffer. */
export interface BufferStandIn extends Uint8Array {
  toString(encoding?: 'utf8' | 'hex'): string;
}
export declare const BufferStandIn: {
  new (size: number): BufferStandIn;
  alloc(size: number): BufferStandIn;
  isBuffer(value: unknown): value is BufferStandIn;
};
