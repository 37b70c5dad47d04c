// argonite/argon2-compat typed as npm argon2 is: code written against one compiles against the other.
import * as compat from 'argonite/argon2-compat';
import argon2Default, { argon2d, argon2i, argon2id, hash, verify, needsRehash, type HashOptions } from 'argonite/argon2-compat';
import * as npm from 'argon2';

// Each export takes the place of npm argon2's, and the other way round.
const hashes: [typeof npm.hash, typeof compat.hash] = [compat.hash, npm.hash];
const verifies: [typeof npm.verify, typeof compat.verify] = [compat.verify, npm.verify];
const rehashes: [typeof npm.needsRehash, typeof compat.needsRehash] = [compat.needsRehash, npm.needsRehash];
const types: [typeof npm.argon2d, typeof npm.argon2i, typeof npm.argon2id] = [argon2d, argon2i, argon2id];
const options: [npm.HashOptions, HashOptions] = [{} as HashOptions, {} as npm.HashOptions];

const settings: HashOptions = { type: argon2i, memoryCost: 19456, timeCost: 2, parallelism: 1, hashLength: 64,
  salt: Buffer.alloc(16), secret: Buffer.from('pepper'), associatedData: Buffer.from('tenant'), version: 0x13 };
const digest: string = await hash('password', settings);
const bytes: Buffer = await hash(Buffer.from('password'), { ...settings, raw: true });
const matches: boolean = await verify(digest, 'password', { secret: Buffer.from('pepper') });
const stale: boolean = needsRehash(digest, { memoryCost: 65536, timeCost: 3 });
const viaDefault: Promise<string> = argon2Default.hash('password');

// @ts-expect-error 3 is no type
await hash('password', { type: 3 });
// @ts-expect-error argonite's own option names are not npm argon2's
await hash('password', { outputLen: 32 });
// @ts-expect-error the digest is a string
await verify(Buffer.from(digest), 'password');

console.log(hashes, verifies, rehashes, types, options, bytes, matches, stale, viaDefault);
