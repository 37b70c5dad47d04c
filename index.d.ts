/// <reference types="node" />
// argonite: the native entries (index.js, index.mjs). What they share with argonite/wasm is
// declared once in lib/api.d.ts.
import type {
  AlgorithmEnum, VersionEnum, Algorithm as AlgorithmValue, Version as VersionValue, Functions,
} from './lib/api.js';

export type { Input, Options, ErrorCode, ArgoniteError } from './lib/api.js';

type Native = Functions<Buffer, AbortSignal>;

/** Argon2 variants, as passed in {@link Options.algorithm}. */
export declare const Algorithm: AlgorithmEnum;
export type Algorithm = AlgorithmValue;

/**
 * Argon2 versions, as passed in {@link Options.version}. The values are indexes, not the
 * version numbers: `V0x10` (0) is Argon2 version 16, `V0x13` (1) is version 19.
 */
export declare const Version: VersionEnum;
export type Version = VersionValue;

export declare const hash: Native['hash'];
export declare const hashSync: Native['hashSync'];
export declare const hashRaw: Native['hashRaw'];
export declare const hashRawSync: Native['hashRawSync'];
export declare const verify: Native['verify'];
export declare const verifySync: Native['verifySync'];

/** Names of the asynchronous task types; they cannot be constructed. */
export declare class HashTask { private constructor(); }
export declare class RawHashTask { private constructor(); }
export declare class VerifyTask { private constructor(); }
