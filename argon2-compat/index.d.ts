/// <reference types="node" />
// argonite/argon2-compat: npm argon2's API over argonite.

/** Argon2 variants, as `type` takes them. */
export declare const argon2d: 0;
export declare const argon2i: 1;
export declare const argon2id: 2;

export interface HashOptions {
  /** Default 32 bytes; 4 to 1024 in a PHC string, any with `raw`. */
  hashLength?: number;
  /** Passes, default 3. */
  timeCost?: number;
  /** KiB, default 65536 (64 MiB). */
  memoryCost?: number;
  /** Lanes, default 4. */
  parallelism?: number;
  /** `argon2d`, `argon2i` or `argon2id` (default). */
  type?: 0 | 1 | 2;
  /** 0x13 (default) or 0x10. */
  version?: number;
  /** Default: 16 random bytes. */
  salt?: Buffer;
  /** Bound into the hash; written as `data=` in the PHC string. */
  associatedData?: Buffer;
  /** Secret key (pepper); `verify` needs the same one. */
  secret?: Buffer;
}

/** The hash bytes alone. */
export declare function hash(password: Buffer | string, options: HashOptions & { raw: true }): Promise<Buffer>;
/** A PHC string. */
export declare function hash(password: Buffer | string, options?: HashOptions & { raw?: boolean }): Promise<string>;

export interface VerifyOptions {
  secret?: Buffer;
}

/**
 * Whether the password matches the digest: false for another scheme's digest (bcrypt's, say);
 * rejects with a TypeError for a string that is no PHC string.
 */
export declare function verify(digest: string, password: Buffer | string, options?: VerifyOptions): Promise<boolean>;

/** Whether the digest's memory, passes, lanes or version differ from these (defaults 64 MiB, t=3, p=4, 0x13). */
export declare function needsRehash(digest: string, options?: {
  timeCost?: number;
  memoryCost?: number;
  parallelism?: number;
  version?: number;
}): boolean;
