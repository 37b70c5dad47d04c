'use strict';
// npm argon2's API over argonite, for code moving from it: one changed import. Its defaults
// (argon2id, 64 MiB, t=3, p=4, a 32-byte hash, a 16-byte salt), its option names and its
// answers: `verify` resolves false for a digest of another scheme and rejects with a TypeError
// for a string that is no PHC string; `needsRehash` flags any difference.
const { randomBytes } = require('node:crypto');
const argonite = require('..');
const { IDS, VERSION_NUMBERS, fields, read } = require('../lib/phc-read');

const argon2d = 0;
const argon2i = 1;
const argon2id = 2;

const DEFAULTS = Object.freeze({ type: argon2id, memoryCost: 65536, timeCost: 3, parallelism: 4, hashLength: 32,
  version: 0x13 });
const SALT_BYTES = 16;
const MAX_U32 = 0xffffffff;

// A plain Error, as the library's own refusals of a setting are.
const invalid = (message) => Object.assign(new Error(message), { code: 'InvalidArg' });

// Bytes of a password, secret or salt: a string's UTF-8, or what Buffer.from makes of the rest
// (it throws a TypeError for a number or another value it cannot take).
const bytes = (value) => (typeof value === 'string' ? Buffer.from(value, 'utf8') : Buffer.from(value));

// A number setting: above 32 bits a RangeError (the library would wrap it), else whole.
function number(options, name) {
  const value = options[name] ?? DEFAULTS[name];
  const n = Number(value);
  if (n > MAX_U32) throw new RangeError(`${name} is too large, at most ${MAX_U32}`);
  if (!Number.isFinite(n) || n < 0) throw invalid(`${name} must be a whole number from 0 to ${MAX_U32}, got ${value}`);
  return Math.trunc(n);
}

function hashOptions(options) {
  const type = options.type ?? DEFAULTS.type;
  if (!IDS[type] || !Number.isInteger(type)) throw invalid(`type must be argon2d, argon2i or argon2id (0, 1 or 2), got ${type}`);
  const version = VERSION_NUMBERS.indexOf(options.version ?? DEFAULTS.version);
  if (version < 0) throw invalid(`version must be 0x10 or 0x13, got ${options.version}`);
  const converted = {
    algorithm: type,
    version,
    memoryCost: number(options, 'memoryCost'),
    timeCost: number(options, 'timeCost'),
    parallelism: number(options, 'parallelism'),
    outputLen: number(options, 'hashLength'),
    // Drawn here, not by argonite: a raw hash is then made with these bytes too.
    salt: options.salt === undefined ? randomBytes(SALT_BYTES) : bytes(options.salt),
  };
  if (options.secret !== undefined) converted.secret = bytes(options.secret);
  if (options.associatedData !== undefined) converted.associatedData = bytes(options.associatedData);
  return converted;
}

/** A PHC string, or with `raw: true` the hash bytes alone. */
async function hash(password, options) {
  const given = options ?? {};
  const plain = bytes(password);
  const converted = hashOptions(given);
  return given.raw ? argonite.hashRaw(plain, converted) : argonite.hash(plain, converted);
}

// The digest must be a PHC string of five fields: anything else is a TypeError.
function digestText(digest) {
  if (typeof digest !== 'string' || digest === '') throw new TypeError('the digest must be a non-empty string');
  if (digest[0] !== '$') throw new TypeError('the digest must begin with "$"');
  return digest;
}

// npm argon2 computes past parameters it does not use (keyid and those it does not know), takes
// the last of a repeated m, t or p, and reads "08" as 8, where argonite's verify answers false or
// refuses a long string: the digest as npm argon2 reads it.
const USED = new Set(['m', 't', 'p', 'data']);
function asNpmReadsIt(phc) {
  const f = fields(phc);
  if (!f?.params) return phc;
  const pairs = f.params.split(',');
  const name = (pair) => pair.split('=')[0];
  const last = (pair, i) => !/^[mtp]=/.test(pair) || !pairs.slice(i + 1).some((later) => name(later) === name(pair));
  const known = pairs.filter((pair, i) => USED.has(name(pair)) && last(pair, i))
    .map((pair) => (/^[mtp]=0[0-9]+$/.test(pair) ? `${pair[0]}=${Number(pair.slice(2))}` : pair));
  if (known.length === 0) return phc;
  const parts = phc.split('$');
  parts[parts.indexOf(f.params)] = known.join(',');
  return parts.join('$');
}

/**
 * Whether the password matches the digest. False for a digest of another algorithm (a bcrypt
 * "$2b$..." string), version or parameter; a TypeError for one that is no PHC string of all its
 * fields; an Error for costs or lengths Argon2 refuses.
 */
async function verify(digest, password, options) {
  const phc = asNpmReadsIt(digestText(digest));
  const plain = bytes(password);
  const secret = options?.secret === undefined ? undefined : bytes(options.secret);
  // Another scheme's digest is no match, whatever else it holds.
  if (!IDS.includes(phc.split('$')[1])) return false;
  const { problem, kinds } = read(phc);
  if (kinds.has('form')) throw new TypeError(`the digest is no PHC string: ${problem}`);
  if (kinds.has('nomatch')) return false;
  if (kinds.has('range')) throw invalid(`the digest cannot be computed: ${problem}`);
  return argonite.verify(phc, plain, { secret });
}

/**
 * Whether the digest was made with other settings than these (default 64 MiB, t=3, p=4,
 * version 0x13): any difference in memory, passes, lanes or version, lower or higher.
 */
function needsRehash(digest, options) {
  const f = fields(digestText(digest));
  if (!f?.params) throw new TypeError('the digest has no parameters');
  const stored = {};
  for (const pair of f.params.split(',')) {
    const [name, value] = pair.split('=');
    stored[name] = Number(value);
  }
  const want = { ...DEFAULTS, ...options };
  const version = f.version === null ? 0x10 : Number(f.version);
  return version !== want.version || stored.m !== want.memoryCost || stored.t !== want.timeCost ||
    stored.p !== want.parallelism;
}

module.exports = { argon2d, argon2i, argon2id, hash, verify, needsRehash };
