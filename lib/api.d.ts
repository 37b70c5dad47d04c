// The declarations that argonite (index.d.ts) and argonite/wasm (lib/browser.d.mts) share. They
// need no @types/node: each entry names its own byte result and signal (Buffer and AbortSignal
// for the native entries, Uint8Array and any object with `aborted` and `onabort` for the
// WebAssembly build, which runs where there is no Buffer).

/** Argon2 variants, as passed in {@link Options.algorithm}. */
export interface AlgorithmEnum {
  readonly Argon2d: 0;
  readonly Argon2i: 1;
  readonly Argon2id: 2;
}
export type Algorithm = AlgorithmEnum[keyof AlgorithmEnum];

/**
 * Argon2 versions, as passed in {@link Options.version}. The values are indexes, not the
 * version numbers: `V0x10` (0) is Argon2 version 16, `V0x13` (1) is version 19.
 */
export interface VersionEnum {
  readonly V0x10: 0;
  readonly V0x13: 1;
}
export type Version = VersionEnum[keyof VersionEnum];

/** A password, or a stored hash: a string (hashed as UTF-8) or bytes (a Buffer included). */
export type Input = string | Uint8Array;

/**
 * Options of every operation; each field may be left out. Numbers are read as unsigned 32-bit
 * integers (fractions cut off). For `verify` and `verifySync` the costs and `outputLen` are
 * only checked, the stored string's settings are used, and only `secret` has an effect.
 */
export interface Options {
  /**
   * Memory in KiB (1 KiB = one Argon2 block). Default 19456 (19 MiB).
   * At least 8, and at least 8 × `parallelism`.
   */
  memoryCost?: number | undefined;
  /** Number of passes over the memory. Default 2. At least 1. */
  timeCost?: number | undefined;
  /**
   * Hash length in bytes. Default 32. `hash`: 4 to 1024; `hashRaw`: at least 4.
   */
  outputLen?: number | undefined;
  /**
   * Number of lanes. Default 1. 1 to 16777215. Lanes shape the memory layout and change the
   * result; they are filled one after another on one thread (no extra threads, no speed-up).
   */
  parallelism?: number | undefined;
  /** Variant. Default `Algorithm.Argon2id`. */
  algorithm?: Algorithm | undefined;
  /** Version. Default `Version.V0x13` (19). */
  version?: Version | undefined;
  /**
   * Secret key (pepper), any length; never written into the PHC string, so `verify` must be
   * given the same one. Default: none (the same as an empty one).
   */
  secret?: Uint8Array | undefined;
  /**
   * Salt. Default: 16 random bytes. `hash`: 8 to 1024 bytes; `hashRaw`: at least 8 bytes.
   */
  salt?: Uint8Array | undefined;
  /**
   * Associated data (X of RFC 9106), bound into the hash. `hash`: up to 1024 bytes, written
   * into the PHC string as `data=`; `hashRaw`: up to 4294967295 bytes. `verify` reads it from
   * the stored string and ignores this option. Default: none (the same as an empty one).
   */
  associatedData?: Uint8Array | undefined;
}

/** The signal of an async call: an AbortSignal, or any object with `aborted` and `onabort`. */
export interface SignalLike {
  readonly aborted: boolean;
  onabort: ((this: any, event: any) => any) | null;
}

/**
 * The `code` of an error thrown or rejected by argonite: the name of the Node-API status.
 * - `InvalidArg`: a wrong argument type, options that fail their checks, an unparsable stored
 *   hash ("Invalid hashed password: ..."), a stored hash of bytes that are not UTF-8.
 * - `NumberExpected`: a numeric option, `algorithm` or `version` that is not a number.
 * - `GenericFailure`: the computation refused its inputs (salt or output length), or block
 *   memory cannot be had ("memory cost is too large").
 * - `Cancelled`: the call was aborted through its signal, or its signal was aborted before
 *   the call (message "AbortError").
 * - The others: a Node-API call failed (`Unknown` for a status this version does not know).
 */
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

/**
 * The hashing functions, with `Bytes` for the raw result and `Signal` for the abort signal.
 * Async forms run off the calling thread (Node's thread pool, or the WebAssembly build's
 * workers) and settle a Promise; argument errors are thrown at the call.
 */
export interface Functions<Bytes, Signal> {
  /** Hashes a password into a PHC string, off the calling thread. */
  hash(password: Input, options?: Options | null, signal?: Signal | null): Promise<string>;
  /** Hashes a password into a PHC string, on the calling thread. */
  hashSync(password: Input, options?: Options | null): string;
  /** Hashes a password into the raw Argon2 output, off the calling thread. */
  hashRaw(password: Input, options?: Options | null, signal?: Signal | null): Promise<Bytes>;
  /** Hashes a password into the raw Argon2 output, on the calling thread. */
  hashRawSync(password: Input, options?: Options | null): Bytes;
  /**
   * Whether `password` matches the stored PHC string, off the calling thread. A stored
   * string given as a Uint8Array must hold valid UTF-8; a password's bytes are used as given.
   */
  verify(hashed: Input, password: Input, options?: Options | null,
    signal?: Signal | null): Promise<boolean>;
  /** Whether `password` matches the stored PHC string, on the calling thread. */
  verifySync(hashed: Input, password: Input, options?: Options | null): boolean;
}
