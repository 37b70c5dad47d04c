'use strict';
// Helpers over the main API: reading a stored hash without hashing, rehash policy, cost caps
// for stored hashes from untrusted places, and calibration to a time budget.
const { performance } = require('node:perf_hooks');
const { randomBytes } = require('node:crypto');
const argonite = require('..');
const LIMITS = require('../lib/phc-limits');
// The library's refusals of block memory; its limit itself is read there and nowhere else.
const { tooLarge, retryWhileBusy } = require('../lib/memory-refusals');

const {
  IDS, VERSION_NUMBERS, DEFAULTS, MAX_LANES, MAX_U32, read,
} = require('../lib/phc-read');

function fail(message, extra) {
  const error = new Error(message);
  error.code = 'InvalidArg';
  return Object.assign(error, extra);
}

// Identifier, version, parameters, salt and hash at their longest. A longer stored string cannot
// parse, and is refused before it is split or decoded, so that a planted one costs nothing.
const MAX_PHC_LENGTH = LIMITS.maxLength;

// The stored string or bytes, checked for type and length only.
function stored(hashed) {
  const length = typeof hashed === 'string' ? hashed.length
    : hashed instanceof Uint8Array ? hashed.byteLength : null;
  if (length === null) throw fail('hashed must be a string or a Uint8Array');
  if (length > MAX_PHC_LENGTH) {
    throw fail(`Invalid hashed password: longer than the longest PHC string (${MAX_PHC_LENGTH} characters)`);
  }
  return hashed;
}

// The stored string as text. Bytes are decoded once, from the caller's view as it is now.
function text(hashed) {
  if (typeof stored(hashed) === 'string') return hashed;
  return Buffer.from(hashed.buffer, hashed.byteOffset, hashed.byteLength).toString('utf8');
}

/**
 * The settings of a stored hash: { id, algorithm, version, versionNumber, memoryCost, timeCost,
 * parallelism, saltLength, hashLength }. Throws (code InvalidArg) for a string that `verify`
 * could never accept.
 */
function inspect(hashed) {
  const { info, problem } = read(text(hashed));
  if (problem) throw fail(`Invalid hashed password: ${problem}`);
  return info;
}

// A whole number the library takes as unsigned 32-bit: refused here rather than wrapped there
// (-1 would be 4,294,967,295 passes).
function whole(object, name, fallback, where) {
  const value = object?.[name];
  if (value === undefined) return fallback;
  if (!Number.isInteger(value) || value < 0 || value > MAX_U32) {
    throw fail(`${where}.${name} must be a whole number from 0 to ${MAX_U32}`);
  }
  return value;
}

const wanted = (policy, name, fallback) => whole(policy, name, fallback, 'policy');

// What a policy asks for: each field, or what `hash` uses by default.
function policyOf(policy) {
  const want = {};
  for (const name of Object.keys(DEFAULTS)) want[name] = wanted(policy, name, DEFAULTS[name]);
  if (!(want.algorithm in IDS)) throw fail('policy.algorithm must be an Algorithm (0, 1 or 2)');
  if (!(want.version in VERSION_NUMBERS)) throw fail('policy.version must be a Version (0 or 1)');
  if (want.outputLen > LIMITS.maxHashBytes) {
    throw fail(`policy.outputLen must be at most ${LIMITS.maxHashBytes}, the longest hash a PHC string holds`);
  }
  if (want.saltLength > LIMITS.maxSaltBytes) {
    throw fail(`policy.saltLength must be at most ${LIMITS.maxSaltBytes}, the longest salt a PHC string holds`);
  }
  const any = policy?.anyDifference;
  if (any !== undefined && typeof any !== 'boolean') throw fail('policy.anyDifference must be true or false');
  want.any = any === true;
  // Any difference compares every field, lanes included.
  want.lanes = want.any || policy?.parallelism !== undefined;
  if (want.lanes && (want.parallelism < 1 || want.parallelism > MAX_LANES)) {
    throw fail(`policy.parallelism must be from 1 to ${MAX_LANES}`);
  }
  if (want.lanes && want.memoryCost < 8 * want.parallelism) {
    throw fail('policy.memoryCost must be at least 8 × policy.parallelism');
  }
  return want;
}

// The options of a rehash: nothing below the stored hash, nothing below the policy; or, asked
// for any difference, the policy itself. A salt only where `hash`'s own 16 random bytes would
// not do.
function optionsFor(info, want) {
  const most = (stored, wanted) => (want.any ? wanted : Math.max(stored, wanted));
  const options = {
    algorithm: want.algorithm,
    version: most(info.version, want.version),
    memoryCost: most(info.memoryCost, want.memoryCost),
    timeCost: most(info.timeCost, want.timeCost),
    parallelism: want.lanes ? want.parallelism : info.parallelism,
    outputLen: most(info.hashLength, want.outputLen),
  };
  const saltLength = most(info.saltLength, want.saltLength);
  if (saltLength !== DEFAULTS.saltLength) options.salt = randomBytes(saltLength);
  return options;
}

/**
 * The options to hash the password again with so that the new hash meets the policy and is
 * below the stored one in nothing: memory, passes, hash and salt length the larger of the two;
 * the policy's algorithm; the newer version; the policy's lanes when it names them, else the
 * stored ones. With policy.anyDifference, the policy's own values. A `salt` of fresh random
 * bytes when the length wanted is not the 16 bytes `hash` draws itself: use the options for one
 * hash only.
 */
function rehashOptions(hashed, policy = {}) {
  const info = inspect(hashed);
  return optionsFor(info, policyOf(policy));
}

/**
 * Why a stored hash should be hashed again under a policy (the hashing options' fields plus
 * saltLength, each defaulting to what `hash` uses, and anyDifference): one line per weakness,
 * empty when none. A weakness is another algorithm, an older version, less memory, fewer
 * passes, a shorter hash or salt; other lanes only when the policy names `parallelism`. A field
 * in which the stored hash is stronger hides no other. With policy.anyDifference every field
 * that differs is a reason, the stronger ones too ("memoryCost 65536, wanted 19456").
 */
function rehashReasons(hashed, policy = {}) {
  const info = inspect(hashed);
  const want = policyOf(policy);
  const reasons = [];
  // A stored value below the policy's is always a reason; one above only for any difference.
  const compare = (label, stored, wanted, atLeast = 'at least ') => {
    if (stored < wanted) reasons.push(`${label(stored)}, wanted ${atLeast}${wanted}`);
    else if (want.any && stored > wanted) reasons.push(`${label(stored)}, wanted ${wanted}`);
  };
  if (info.algorithm !== want.algorithm) reasons.push(`algorithm ${info.id}, wanted ${IDS[want.algorithm]}`);
  compare((v) => `version ${v}`, info.versionNumber, VERSION_NUMBERS[want.version], '');
  compare((v) => `memoryCost ${v}`, info.memoryCost, want.memoryCost);
  compare((v) => `timeCost ${v}`, info.timeCost, want.timeCost);
  if (want.lanes && info.parallelism !== want.parallelism) {
    reasons.push(`parallelism ${info.parallelism}, wanted ${want.parallelism}`);
  }
  compare((v) => `hash of ${v} bytes`, info.hashLength, want.outputLen);
  compare((v) => `salt of ${v} bytes`, info.saltLength, want.saltLength);
  return reasons;
}

/** Whether a stored hash should be hashed again under the policy: see `rehashReasons`. */
function needsRehash(hashed, policy) {
  return rehashReasons(hashed, policy).length > 0;
}

// Named settings, usable as hashing options and as a rehash policy: RFC 9106's two
// recommendations (section 4) and what `hash` uses by default.
const profile = (memoryCost, timeCost, parallelism) => Object.freeze({ algorithm: 2, version: 1,
  memoryCost, timeCost, parallelism, outputLen: 32 });
const profiles = Object.freeze({
  // 2 GiB of block memory in one piece: not in a 32-bit process nor in the WebAssembly build.
  rfc9106High: profile(2097152, 1, 4),
  rfc9106Low: profile(65536, 3, 4),
  default: profile(DEFAULTS.memoryCost, DEFAULTS.timeCost, DEFAULTS.parallelism),
});

const LIMIT_DEFAULTS = Object.freeze({ maxMemoryCost: 262144, maxTimeCost: 16, maxParallelism: 16 });

function checkCosts(phc, limits) {
  const caps = {};
  for (const name of Object.keys(LIMIT_DEFAULTS)) caps[name] = whole(limits, name, LIMIT_DEFAULTS[name], 'limits');
  const { costs } = read(phc);
  if (!costs) return; // verify answers before taking memory
  for (const [field, cap] of [['memoryCost', 'maxMemoryCost'], ['timeCost', 'maxTimeCost'], ['parallelism', 'maxParallelism']]) {
    if (costs[field] > caps[cap]) {
      throw fail(`Stored hash exceeds the limits: ${field} ${costs[field]} is above ${cap} ${caps[cap]}`, { limit: cap });
    }
  }
}

/**
 * Throws (code InvalidArg, `limit` naming the cap) when verifying the stored hash would take
 * more than the caps allow. The costs are those `verify` computes with (the last m, t, p win;
 * absent ones are the defaults), so a string whose costs cannot be read never reaches the memory.
 */
function checkLimits(hashed, limits = {}) {
  checkCosts(text(hashed), limits);
}

/**
 * `verify`, after `checkLimits`: a stored hash above the caps is refused before any memory is
 * taken. Bytes are copied first, so the check and the hash see the same string even when
 * another thread rewrites the caller's buffer.
 */
async function verifyWithLimits(hashed, password, limits, options, signal) {
  const copy = stored(hashed) instanceof Uint8Array ? Buffer.from(hashed) : hashed;
  checkCosts(text(copy), limits ?? {});
  return argonite.verify(copy, password, options, signal);
}

/**
 * Measures this machine and returns { options, ms }: the options (memoryCost, timeCost,
 * parallelism, algorithm) of a hash that takes about targetMs, and the median time it took.
 * Memory grows first, up to maxMemoryCost; then passes are added. Nothing below minMemoryCost
 * (default: hash's own 19456, or maxMemoryCost when that is lower) and minTimeCost (default:
 * hash's own 2) is proposed, however short the target. Each step times `samples`
 * hashes and goes by their median, so that one lucky or unlucky run decides nothing; of the
 * steps measured, the one nearest the target is the answer. A memory cost the library refuses
 * as too large is halved until one runs (never below one that ran); the result then has
 * `memoryRefused`: the smallest memory cost refused and the largest that ran. Memory refused as
 * busy (held by other calls now) is waited for and the hash tried again, untimed.
 */
async function calibrate({ targetMs = 250, maxMemoryCost = 65536, minMemoryCost, minTimeCost = DEFAULTS.timeCost,
  parallelism = DEFAULTS.parallelism, algorithm = DEFAULTS.algorithm, samples = 5, onProgress } = {}) {
  if (!(targetMs > 0)) throw fail('targetMs must be a positive number');
  const p = whole({ parallelism }, 'parallelism', undefined, 'options');
  let maxMemory = whole({ maxMemoryCost }, 'maxMemoryCost', undefined, 'options');
  const runs = whole({ samples }, 'samples', undefined, 'options');
  if (p < 1 || p > MAX_LANES || maxMemory < 8 * p) throw fail('maxMemoryCost must be at least 8 × parallelism');
  if (runs < 1) throw fail('samples must be at least 1');
  const minMemory = whole({ minMemoryCost }, 'minMemoryCost', Math.max(8 * p, Math.min(DEFAULTS.memoryCost, maxMemory)), 'options');
  if (minMemory < 8 * p || minMemory > maxMemory) throw fail('minMemoryCost must be from 8 × parallelism to maxMemoryCost');
  const minTime = whole({ minTimeCost }, 'minTimeCost', undefined, 'options');
  if (minTime < 1) throw fail('minTimeCost must be at least 1');
  const salt = Buffer.alloc(16, 0x5a);
  let refused = Infinity;
  let largestRan = 0;
  let refusal = null;
  // The median time of the samples, or the library's refusal of the memory.
  const measure = async (memoryCost, timeCost) => {
    const options = { memoryCost, timeCost, parallelism: p, algorithm, salt };
    const times = [];
    for (let run = 0; run < runs; run++) {
      let start = performance.now();
      try {
        // A try refused as busy is not timed.
        await retryWhileBusy(() => argonite.hashRaw('calibration', options), { onRetry: () => { start = performance.now(); } });
      } catch (error) {
        if (!tooLarge(error) || memoryCost <= largestRan) throw error;
        refused = Math.min(refused, memoryCost);
        refusal = error;
        return null;
      }
      times.push(performance.now() - start);
    }
    largestRan = Math.max(largestRan, memoryCost);
    times.sort((a, b) => a - b);
    const half = times.length >> 1;
    const ms = times.length % 2 ? times[half] : (times[half - 1] + times[half]) / 2;
    onProgress?.({ memoryCost, timeCost, parallelism: p, ms, min: times[0], max: times.at(-1), samples: runs });
    return ms;
  };
  const roundMemory = (wanted) => {
    const m = Math.min(wanted, refused - 1);
    return Math.max(minMemory, Math.min(maxMemory, m >= 2048 ? m - (m % 1024) : Math.floor(m)));
  };
  const miss = (ms) => Math.abs(Math.log(ms / targetMs));
  // Time grows with memory x passes: of two settings timed on the same side of the target, the
  // one with the cost nearer to it is nearer, whatever the noise of the two timings says.
  const nearer = (a, b) => {
    const over = a.ms > targetMs;
    if (over === b.ms > targetMs && a.m * a.t !== b.m * b.t) return over === a.m * a.t < b.m * b.t;
    return miss(a.ms) < miss(b.ms);
  };

  let m = roundMemory(Math.max(4096, minMemory));
  let t = minTime;
  let ms = await measure(m, t);
  for (let half = roundMemory(m / 2); ms === null && half < m; half = roundMemory(m / 2)) {
    m = half;
    ms = await measure(m, t);
  }
  if (ms === null) throw refusal;
  let best = { m, t, ms };
  for (let step = 0; step < 12; step++) {
    const ratio = targetMs / ms;
    let nextM = m;
    let nextT = t;
    if (ratio > 1.1 && m < maxMemory && t === minTime) nextM = roundMemory(m * Math.min(ratio, 16));
    else if (ratio > 1.1) nextT = Math.max(t + 1, Math.round(t * ratio));
    else if (ratio < 0.9 && t > minTime) nextT = Math.max(minTime, Math.round(t * ratio));
    else if (ratio < 0.9) nextM = roundMemory(m * ratio);
    if (nextM === m && nextT === t) break;
    let next = await measure(nextM, nextT);
    // Refused: halve the step until one runs; none above the current one does, so memory
    // stays where it is and passes are added from here on.
    while (next === null && roundMemory(nextM / 2) > m) {
      nextM = roundMemory(nextM / 2);
      next = await measure(nextM, nextT);
    }
    if (next === null) {
      maxMemory = m;
      continue;
    }
    m = nextM;
    t = nextT;
    ms = next;
    if (nearer({ m, t, ms }, best)) best = { m, t, ms };
  }
  const result = { options: { memoryCost: best.m, timeCost: best.t, parallelism: p, algorithm }, ms: best.ms };
  if (refused !== Infinity) result.memoryRefused = { refused, largestRan };
  return result;
}

// The codes of argonite's errors: the names of the Node-API statuses.
const CODES = new Set(['InvalidArg', 'ObjectExpected', 'StringExpected', 'NameExpected', 'FunctionExpected',
  'NumberExpected', 'BooleanExpected', 'ArrayExpected', 'GenericFailure', 'Cancelled', 'EscapeCalledTwice',
  'HandleScopeMismatch', 'CallbackScopeMismatch', 'QueueFull', 'Closing', 'BigintExpected', 'DateExpected',
  'ArrayBufferExpected', 'DetachableArraybufferExpected', 'WouldDeadlock', 'NoExternalBuffersAllowed', 'Unknown']);

/** Whether a caught value is an error of argonite's: an Error whose code is a status name. */
function isArgoniteError(error) {
  return error instanceof Error && CODES.has(error.code);
}

// Which build of the module this process loaded: 'native' (the addon) or 'wasm' (the
// WebAssembly build), as the resolver (lib/binding.js) chose it.
function backend() {
  return require('../lib/binding').state.backend;
}

module.exports = { profiles, inspect, needsRehash, rehashReasons, rehashOptions, checkLimits, verifyWithLimits, calibrate,
  backend, isArgoniteError, phcLimits: LIMITS };
