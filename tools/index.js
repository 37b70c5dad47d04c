'use strict';
// Helpers over the main API: reading a stored hash without hashing, rehash policy, cost caps
// for stored hashes from untrusted places, and calibration to a time budget.
const { performance } = require('node:perf_hooks');
const argonite = require('..');

// The module's own numbers (the exported enumeration objects are writable, these are not).
const ARGON2D = 0;
const ARGON2I = 1;
const ARGON2ID = 2;
const V0X10 = 0;
const V0X13 = 1;
const IDS = ['argon2d', 'argon2i', 'argon2id'];
const VERSION_NUMBERS = [0x10, 0x13];
const DEFAULTS = Object.freeze({ memoryCost: 19456, timeCost: 2, parallelism: 1 });
const MAX_LANES = 0xffffff;
const MAX_U32 = 0xffffffff;

const NAME = /^[a-z0-9-]{1,32}$/;
const VALUE = /^[A-Za-z0-9+\-./]{0,64}$/;
const SALT = /^[A-Za-z0-9+\-./]{4,64}$/;
const B64 = /^[A-Za-z0-9+/]*$/;
const DECIMAL = /^(0|[1-9][0-9]{0,9})$/;
const B64_VALUE = (c) => 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/'.indexOf(c);

function fail(message, extra) {
  const error = new Error(message);
  error.code = 'InvalidArg';
  return Object.assign(error, extra);
}

function text(hashed) {
  if (typeof hashed === 'string') return hashed;
  if (hashed instanceof Uint8Array) return Buffer.from(hashed.buffer, hashed.byteOffset, hashed.byteLength).toString('utf8');
  throw fail('hashed must be a string or a Uint8Array');
}

function decimal(value) {
  return DECIMAL.test(value) && Number(value) <= MAX_U32 ? Number(value) : null;
}

// Decoded length of canonical unpadded B64, or null.
function b64Bytes(value) {
  const n = value.length;
  if (!B64.test(value) || n % 4 === 1) return null;
  const unused = [0, 0, 0x0f, 0x03][n % 4];
  if (unused && (B64_VALUE(value[n - 1]) & unused) !== 0) return null;
  return Math.floor((3 * n) / 4);
}

// The fields of a stored string, split the way the engine reads them: identifier, an optional
// "v=" version, an optional parameter string (a field with "="), salt, hash.
function fields(phc) {
  const parts = phc.split('$');
  if (parts.length < 2 || parts[0] !== '' || phc === '') return null;
  let i = 2;
  const out = { id: parts[1], version: null, params: null, salt: null, hash: null, extra: false };
  if (i < parts.length && parts[i].startsWith('v=') && !parts[i].includes(',')) out.version = parts[i++].slice(2);
  if (i < parts.length && parts[i].includes('=')) out.params = parts[i++];
  if (i < parts.length) out.salt = parts[i++];
  if (i < parts.length) out.hash = parts[i++];
  out.extra = i < parts.length;
  return out;
}

// What `verify` would compute with, or the reason it cannot be computed at all.
function read(hashed) {
  const f = fields(text(hashed));
  if (!f) return { problem: 'missing field' };
  if (!NAME.test(f.id)) return { problem: 'invalid algorithm identifier' };
  if (f.extra) return { problem: 'trailing fields' };
  const settings = { ...DEFAULTS };
  if (f.params !== null) {
    if (f.params.length > 127) return { problem: 'parameter string too long' };
    for (const pair of f.params.split(',')) {
      const [name, value, ...more] = pair.split('=');
      if (!NAME.test(name) || value === undefined || more.length || !VALUE.test(value)) {
        return { problem: `malformed parameter "${pair}"` };
      }
      if (name === 'm' || name === 't' || name === 'p') {
        const n = decimal(value);
        if (n === null) return { problem: `parameter ${name} is not a decimal number` };
        settings[{ m: 'memoryCost', t: 'timeCost', p: 'parallelism' }[name]] = n;
      } else if (name === 'keyid' || name === 'data') {
        const n = b64Bytes(value);
        if (n === null || n > (name === 'keyid' ? 8 : 32)) return { problem: `parameter ${name} is invalid` };
      } else {
        return { problem: `unknown parameter ${name}` };
      }
    }
  }
  if (f.salt === null || !SALT.test(f.salt)) return { problem: 'missing or invalid salt' };
  const saltLength = b64Bytes(f.salt);
  if (saltLength === null || saltLength < 8) return { problem: 'salt is not B64 of at least 8 bytes' };
  const hashLength = f.hash === null ? null : b64Bytes(f.hash);
  if (hashLength === null || hashLength < 10 || hashLength > 64) return { problem: 'missing or invalid hash' };
  const algorithm = IDS.indexOf(f.id);
  if (algorithm < 0) return { problem: `unsupported algorithm ${f.id}` };
  const versionNumber = f.version === null ? 0x13 : decimal(f.version);
  const version = VERSION_NUMBERS.indexOf(versionNumber);
  if (version < 0) return { problem: `unsupported version ${f.version}` };
  const { memoryCost: m, timeCost: t, parallelism: p } = settings;
  if (t < 1 || p < 1 || p > MAX_LANES || m < 8 || m < 8 * p) return { problem: 'cost parameters out of range' };
  return { info: { id: f.id, algorithm, version, versionNumber, ...settings, saltLength, hashLength } };
}

/**
 * The settings of a stored hash: { id, algorithm, version, versionNumber, memoryCost, timeCost,
 * parallelism, saltLength, hashLength }. Throws (code InvalidArg) for a string that `verify`
 * could never accept.
 */
function inspect(hashed) {
  const { info, problem } = read(hashed);
  if (problem) throw fail(`Invalid hashed password: ${problem}`);
  return info;
}

function wanted(policy, name, fallback) {
  const value = policy?.[name];
  if (value === undefined) return fallback;
  if (!Number.isInteger(value) || value < 0) throw fail(`policy.${name} must be a non-negative integer`);
  return value;
}

/**
 * Whether a stored hash falls short of a policy (the same fields as the hashing options, plus
 * saltLength): { needed, reasons }. Every field defaults to what `hash` uses by default.
 */
function needsRehash(hashed, policy = {}) {
  const info = inspect(hashed);
  const want = {
    algorithm: wanted(policy, 'algorithm', ARGON2ID),
    version: wanted(policy, 'version', V0X13),
    memoryCost: wanted(policy, 'memoryCost', DEFAULTS.memoryCost),
    timeCost: wanted(policy, 'timeCost', DEFAULTS.timeCost),
    parallelism: wanted(policy, 'parallelism', DEFAULTS.parallelism),
    outputLen: wanted(policy, 'outputLen', 32),
    saltLength: wanted(policy, 'saltLength', 16),
  };
  const reasons = [];
  if (info.algorithm !== want.algorithm) reasons.push(`algorithm ${info.id}, wanted ${IDS[want.algorithm] ?? want.algorithm}`);
  if (info.version < want.version) reasons.push(`version ${info.versionNumber}, wanted ${VERSION_NUMBERS[want.version]}`);
  if (info.memoryCost < want.memoryCost) reasons.push(`memoryCost ${info.memoryCost}, wanted at least ${want.memoryCost}`);
  if (info.timeCost < want.timeCost) reasons.push(`timeCost ${info.timeCost}, wanted at least ${want.timeCost}`);
  if (info.parallelism !== want.parallelism) reasons.push(`parallelism ${info.parallelism}, wanted ${want.parallelism}`);
  if (info.hashLength < want.outputLen) reasons.push(`hash of ${info.hashLength} bytes, wanted at least ${want.outputLen}`);
  if (info.saltLength < want.saltLength) reasons.push(`salt of ${info.saltLength} bytes, wanted at least ${want.saltLength}`);
  return { needed: reasons.length > 0, reasons };
}

const LIMIT_DEFAULTS = Object.freeze({ maxMemoryCost: 262144, maxTimeCost: 16, maxParallelism: 16 });

/**
 * Throws (code InvalidArg, `limit` naming the cap) when verifying the stored hash would take
 * more than the caps allow. It reads only the cost parameters, exactly where and as the engine
 * reads them (the last m, t, p win; absent ones are the defaults), so it needs no other
 * agreement with the engine: a string whose costs cannot be read never reaches the memory.
 */
function checkLimits(hashed, limits = {}) {
  const caps = { ...LIMIT_DEFAULTS };
  for (const name of Object.keys(LIMIT_DEFAULTS)) caps[name] = wanted(limits, name, caps[name]);
  const f = fields(text(hashed));
  const costs = { ...DEFAULTS };
  for (const pair of f?.params?.split(',') ?? []) {
    const [name, value, ...more] = pair.split('=');
    const field = { m: 'memoryCost', t: 'timeCost', p: 'parallelism' }[name];
    if (!field || more.length) continue;
    const n = decimal(value ?? '');
    if (n === null) return; // the engine answers false before taking memory
    costs[field] = n;
  }
  for (const [field, cap] of [['memoryCost', 'maxMemoryCost'], ['timeCost', 'maxTimeCost'], ['parallelism', 'maxParallelism']]) {
    if (costs[field] > caps[cap]) {
      throw fail(`Stored hash exceeds the limits: ${field} ${costs[field]} is above ${cap} ${caps[cap]}`, { limit: cap });
    }
  }
}

/** `verify`, after `checkLimits`: a stored hash above the caps is refused before any memory is taken. */
async function verifyWithLimits(hashed, password, limits, options, signal) {
  checkLimits(hashed, limits);
  return argonite.verify(hashed, password, options, signal);
}

/**
 * Measures this machine and returns { options, ms }: the options (memoryCost, timeCost,
 * parallelism, algorithm) of a hash that took about targetMs. Memory grows first, up to
 * maxMemoryCost; then passes are added.
 */
async function calibrate({ targetMs = 250, maxMemoryCost = 65536, parallelism = 1,
  algorithm = ARGON2ID, onProgress } = {}) {
  if (!(targetMs > 0)) throw fail('targetMs must be a positive number');
  const p = wanted({ parallelism }, 'parallelism');
  const minMemory = 8 * p;
  const maxMemory = wanted({ maxMemoryCost }, 'maxMemoryCost');
  if (p < 1 || p > MAX_LANES || maxMemory < minMemory) throw fail('maxMemoryCost must be at least 8 × parallelism');
  const salt = Buffer.alloc(16, 0x5a);
  const measure = async (memoryCost, timeCost) => {
    const options = { memoryCost, timeCost, parallelism: p, algorithm, salt };
    let best = Infinity;
    for (let run = 0; run < 2; run++) {
      const start = performance.now();
      await argonite.hashRaw('calibration', options);
      best = Math.min(best, performance.now() - start);
    }
    onProgress?.({ memoryCost, timeCost, parallelism: p, ms: best });
    return best;
  };
  const roundMemory = (m) => Math.max(minMemory, Math.min(maxMemory, m >= 2048 ? m - (m % 1024) : Math.floor(m)));

  let m = roundMemory(4096);
  let t = 1;
  let ms = await measure(m, t);
  for (let step = 0; step < 12; step++) {
    const ratio = targetMs / ms;
    let nextM = m;
    let nextT = t;
    if (ratio > 1.1 && m < maxMemory && t === 1) nextM = roundMemory(m * Math.min(ratio, 16));
    else if (ratio > 1.1) nextT = Math.max(t + 1, Math.round(t * ratio));
    else if (ratio < 0.9 && t > 1) nextT = Math.max(1, Math.round(t * ratio));
    else if (ratio < 0.9) nextM = roundMemory(m * ratio);
    if (nextM === m && nextT === t) break;
    m = nextM;
    t = nextT;
    ms = await measure(m, t);
  }
  return { options: { memoryCost: m, timeCost: t, parallelism: p, algorithm }, ms };
}

// Which build of the module this process loaded: 'native' (the addon) or 'wasm' (the
// WebAssembly build, see lib/wasm.js).
function backend() {
  return require('../lib/wasm').state.file === null ? 'native' : 'wasm';
}

module.exports = { inspect, needsRehash, checkLimits, verifyWithLimits, calibrate, backend };
