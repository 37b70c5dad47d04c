// argonite/wasm: declarations that stand alone (no @types/node, no Buffer), for browsers and
// bundlers as for Node, Bun and Deno. Byte results are typed as what every host gives: a
// Uint8Array (a BufferStandIn where the page has no Buffer, a Buffer in Node).

/** Argon2 variants, as passed in {@link Options.algorithm}. */
export interface AlgorithmEnum {
  readonly Argon2d: 0;
  readonly Argon2i: 1;
  readonly Argon2id: 2;
}
export type Algorithm = AlgorithmEnum[keyof AlgorithmEnum];

/** Argon2 versions, as indexes: `V0x10` (0) is version 16, `V0x13` (1) is version 19. */
export interface VersionEnum {
  readonly V0x10: 0;
  readonly V0x13: 1;
}
export type Version = VersionEnum[keyof VersionEnum];

/** A password, or a stored hash: a string (hashed as UTF-8) or bytes. */
export type Input = string | Uint8Array;

/** Options of every operation, as for the native module (see its declarations). */
export interface Options {
  /** Memory in KiB. Default 19456 (19 MiB). */
  memoryCost?: number | undefined;
  /** Number of passes. Default 2. */
  timeCost?: number | undefined;
  /** Hash length in bytes. Default 32. */
  outputLen?: number | undefined;
  /** Number of lanes. Default 1. */
  parallelism?: number | undefined;
  /** Variant. Default `Algorithm.Argon2id`. */
  algorithm?: Algorithm | undefined;
  /** Version. Default `Version.V0x13` (19). */
  version?: Version | undefined;
  /** Secret key (pepper); never written into the PHC string. */
  secret?: Uint8Array | undefined;
  /** Salt. Default: 16 random bytes. */
  salt?: Uint8Array | undefined;
}

/** The signal of an async call: an AbortSignal, or any object with `aborted` and `onabort`. */
export interface SignalLike {
  readonly aborted: boolean;
  onabort: ((this: any, event: any) => any) | null;
}

/** The `code` of an error thrown or rejected by argonite: the name of the Node-API status. */
export type ErrorCode =
  | 'InvalidArg' | 'ObjectExpected' | 'StringExpected' | 'NameExpected' | 'FunctionExpected'
  | 'NumberExpected' | 'BooleanExpected' | 'ArrayExpected' | 'GenericFailure'
  | 'Cancelled' | 'EscapeCalledTwice' | 'HandleScopeMismatch' | 'CallbackScopeMismatch'
  | 'QueueFull' | 'Closing' | 'BigintExpected' | 'DateExpected' | 'ArrayBufferExpected'
  | 'DetachableArraybufferExpected' | 'WouldDeadlock' | 'NoExternalBuffersAllowed' | 'Unknown';

/** The errors argonite throws and rejects with: plain `Error` objects with a `code`. */
export interface ArgoniteError extends Error {
  code: ErrorCode;
}

/** Names of the asynchronous task types; they cannot be constructed. */
export interface TaskClass {
  readonly prototype: object;
}

/** The module's exports: the same object, keys and behaviour as `require('argonite')`. */
export interface Argonite {
  readonly Algorithm: AlgorithmEnum;
  readonly Version: VersionEnum;
  /** Hashes a password into a PHC string; on a Web Worker in a cross-origin isolated page. */
  hash(password: Input, options?: Options | null, signal?: SignalLike | null): Promise<string>;
  hashSync(password: Input, options?: Options | null): string;
  /** The raw Argon2 output. */
  hashRaw(password: Input, options?: Options | null, signal?: SignalLike | null): Promise<Uint8Array>;
  hashRawSync(password: Input, options?: Options | null): Uint8Array;
  verify(hashed: Input, password: Input, options?: Options | null, signal?: SignalLike | null): Promise<boolean>;
  verifySync(hashed: Input, password: Input, options?: Options | null): boolean;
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
