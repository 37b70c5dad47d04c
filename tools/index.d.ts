/// <reference types="node" />
import type { Algorithm, Version, Input, Options, ArgoniteError } from '../index.js';

/** The settings of a stored hash, read without hashing. */
export interface HashInfo {
  /** The identifier as written: "argon2d", "argon2i" or "argon2id". */
  id: 'argon2d' | 'argon2i' | 'argon2id';
  algorithm: Algorithm;
  version: Version;
  /** The Argon2 version number: 16 or 19 (16 when the string has no version field). */
  versionNumber: 16 | 19;
  /** KiB; 19456 when the string has no m parameter. */
  memoryCost: number;
  /** Passes; 2 when the string has no t parameter. */
  timeCost: number;
  /** Lanes; 1 when the string has no p parameter. */
  parallelism: number;
  /** Salt length in bytes. */
  saltLength: number;
  /** Hash length in bytes (4 to 1024). */
  hashLength: number;
}

/**
 * Reads a stored hash. Throws an error with code "InvalidArg" and a message beginning
 * "Invalid hashed password: " when `verify` could never accept the string.
 */
export declare function inspect(hashed: Input): HashInfo;

/**
 * What a stored hash should have; each field defaults to what `hash` uses by default. A stored
 * hash weaker than the policy in any one field needs a rehash, however strong it is in the
 * others. Numbers are whole, from 0 to 4294967295; anything else throws (code "InvalidArg").
 */
export interface RehashPolicy {
  /** Default `Algorithm.Argon2id`; any other variant needs a rehash. */
  algorithm?: Algorithm | undefined;
  /** Default `Version.V0x13`; an older version needs a rehash. */
  version?: Version | undefined;
  /** KiB, default 19456; less needs a rehash. */
  memoryCost?: number | undefined;
  /** Default 2; fewer passes need a rehash. */
  timeCost?: number | undefined;
  /** Not compared unless given (1 to 16777215); then any other number of lanes needs a rehash. */
  parallelism?: number | undefined;
  /** Bytes, default 32, at most 1024; a shorter hash needs a rehash. */
  outputLen?: number | undefined;
  /**
   * Bytes, default 16, at most 1024; a shorter salt needs a rehash. Above 16, `rehashOptions`
   * gives a fresh salt of this length.
   */
  saltLength?: number | undefined;
  /**
   * Default false: only a weaker field needs a rehash. True: any field that differs does, a
   * stronger one too (as PHP, argon2-cffi and npm `argon2` decide), lanes always compared, and
   * `rehashOptions` gives the policy's values as they are: the way to move costs down.
   */
  anyDifference?: boolean | undefined;
}

/** Options to hash a password again with; pass them to `hash`, once. */
export interface RehashOptions {
  algorithm: Algorithm;
  version: Version;
  memoryCost: number;
  timeCost: number;
  parallelism: number;
  outputLen: number;
  /** Fresh random bytes, present when the salt length wanted is not the 16 bytes `hash` draws. */
  salt?: Buffer;
}

/**
 * Whether a stored hash is weaker than the policy in any respect, so that hashing the password
 * again with {@link rehashOptions} makes it stronger. Throws as `inspect` does.
 */
export declare function needsRehash(hashed: Input, policy?: RehashPolicy | null): boolean;

/**
 * Why `needsRehash` says true: one line per weakness, such as "memoryCost 4096, wanted at least
 * 19456"; empty when it says false.
 */
export declare function rehashReasons(hashed: Input, policy?: RehashPolicy | null): string[];

/**
 * The options of a rehash that lowers nothing: memory, passes and hash length the larger of the
 * stored value and the policy's; the policy's algorithm; the newer of the two versions; the
 * policy's lanes when it names them, else the stored ones; a salt of the longer of the stored
 * and the wanted length when that is not 16. With `anyDifference`, the policy's own values.
 */
export declare function rehashOptions(hashed: Input, policy?: RehashPolicy | null): RehashOptions;

/** A named setting: hashing options and a rehash policy in one. */
export interface Profile {
  readonly algorithm: Algorithm;
  readonly version: Version;
  readonly memoryCost: number;
  readonly timeCost: number;
  readonly parallelism: number;
  readonly outputLen: number;
}

/**
 * RFC 9106's two recommended settings and the library's default, frozen. Each works as the
 * options of `hash` and as a policy of `needsRehash` (which then compares lanes too).
 * `rfc9106High` needs 2 GiB of block memory in one piece: a 32-bit process and the WebAssembly
 * build cannot have it ("memory cost is too large"), and it is above `verifyWithLimits`'
 * default `maxMemoryCost`.
 */
export declare const profiles: {
  /** argon2id, t=1, p=4, m=2 GiB. */
  readonly rfc9106High: Profile;
  /** argon2id, t=3, p=4, m=64 MiB. */
  readonly rfc9106Low: Profile;
  /** argon2id, t=2, p=1, m=19 MiB: what `hash` uses without options. */
  readonly default: Profile;
};

/** Caps on the costs of a stored hash that came from an untrusted place. */
export interface Limits {
  /** KiB, default 262144 (256 MiB). */
  maxMemoryCost?: number | undefined;
  /** Default 16. */
  maxTimeCost?: number | undefined;
  /** Default 16. */
  maxParallelism?: number | undefined;
}

/** The error of a stored hash above the caps. */
export interface LimitError extends ArgoniteError {
  code: 'InvalidArg';
  limit: 'maxMemoryCost' | 'maxTimeCost' | 'maxParallelism';
}

/** Throws a {@link LimitError} when verifying the stored hash would exceed the caps. */
export declare function checkLimits(hashed: Input, limits?: Limits): void;

/** `verify` after {@link checkLimits}: rejects with a {@link LimitError} before any memory is taken. */
export declare function verifyWithLimits(hashed: Input, password: Input, limits?: Limits | null,
  options?: Options | null, signal?: AbortSignal | null): Promise<boolean>;

export interface CalibrateOptions {
  /** Milliseconds one hash should take; default 250. */
  targetMs?: number | undefined;
  /** KiB, the most memory to use; default 65536 (64 MiB). */
  maxMemoryCost?: number | undefined;
  /** KiB, the least memory to propose; default 19456 (what `hash` uses), or maxMemoryCost when lower. */
  minMemoryCost?: number | undefined;
  /** The fewest passes to propose; default 2 (what `hash` uses). */
  minTimeCost?: number | undefined;
  /** Lanes, default 1. */
  parallelism?: number | undefined;
  /** Default `Algorithm.Argon2id`. */
  algorithm?: Algorithm | undefined;
  /** Hashes timed per step, default 5; a step goes by their median. */
  samples?: number | undefined;
  /** Called after each step. */
  onProgress?: ((step: CalibrationStep) => void) | undefined;
}

/** One step of a calibration: the options timed and what the samples took, in milliseconds. */
export interface CalibrationStep {
  memoryCost: number;
  timeCost: number;
  parallelism: number;
  /** The median. */
  ms: number;
  /** The fastest sample. */
  min: number;
  /** The slowest sample. */
  max: number;
  samples: number;
}

export interface Calibration {
  /** Options to pass to `hash`. */
  options: { memoryCost: number; timeCost: number; parallelism: number; algorithm: Algorithm };
  /** How long a hash with them took, in milliseconds (the median of its samples). */
  ms: number;
  /**
   * Present when the library refused a memory cost as too large here (a memory limit, a 32-bit
   * or WebAssembly address space): the smallest it refused and the largest that ran, which
   * bounds the options' memoryCost.
   */
  memoryRefused?: { refused: number; largestRan: number } | undefined;
}

/**
 * Measures this machine: memory grows first (up to maxMemoryCost, or to the largest memory cost
 * that runs here when the library refuses more as "memory cost is too large"), then passes are
 * added; of the steps measured, the one whose median is nearest the target is the answer.
 */
export declare function calibrate(options?: CalibrateOptions): Promise<Calibration>;

/**
 * Which build of the module this process loaded: "native" (the addon) or "wasm" (the
 * WebAssembly build, used when no addon loads or when ARGONITE_WASM=1 is set).
 */
export declare function backend(): 'native' | 'wasm';

/**
 * Whether a caught value is one of argonite's errors (an `Error` whose `code` is a Node-API
 * status name): narrows `unknown` in a `catch` under `strict`.
 */
export declare function isArgoniteError(error: unknown): error is ArgoniteError;

/** The lengths a PHC string may hold, as `verify`, `hash` and `inspect` hold them. */
export declare const phcLimits: {
  /** Salt bytes `hash` takes, at least (Argon2's own minimum). */
  readonly minSaltBytes: number;
  /** Salt bytes, at most (1024). */
  readonly maxSaltBytes: number;
  /** Hash bytes, at least (4). */
  readonly minHashBytes: number;
  /** Hash bytes, at most (1024). */
  readonly maxHashBytes: number;
  /** Associated data (`data=`) bytes, at most (1024). */
  readonly maxDataBytes: number;
  /** Characters of the salt field, at most. */
  readonly maxSaltChars: number;
  /** Characters of a parameter value other than `data`'s (and of the version), at most (64). */
  readonly maxPlainValueChars: number;
  /** Characters of the `data` value, at most. */
  readonly maxValueChars: number;
  /** Bytes of the parameter field without its `data` pairs, at most (127). */
  readonly maxPlainParamsLength: number;
  /** Bytes of the parameter field, at most. */
  readonly maxParamsLength: number;
  /** Characters of a whole stored string, at most (4280). */
  readonly maxLength: number;
};
