'use strict';
// The one reader of a stored PHC string in JavaScript, as the engine reads it: argonite/tools
// and the npm argon2 drop-in (argonite/argon2-compat) take their answers from it.
const LIMITS = require('./phc-limits');

// The module's own numbers (the exported enumeration objects are writable, these are not).
const IDS = ['argon2d', 'argon2i', 'argon2id']; // by Algorithm value
const VERSION_NUMBERS = [0x10, 0x13]; // by Version value
// What `hash` uses for an option it is not given. A stored string without m, t or p means these
// too; one without a version field means 0x10, the only version there was before "v=" was written.
const DEFAULTS = Object.freeze({ algorithm: 2, version: 1, memoryCost: 19456, timeCost: 2, parallelism: 1,
  outputLen: 32, saltLength: 16 });
const ABSENT_VERSION = 0x10;
const COSTS = Object.freeze({ m: 'memoryCost', t: 'timeCost', p: 'parallelism' });
const MAX_LANES = 0xffffff;
const MAX_U32 = 0xffffffff;

const NAME = /^[a-z0-9-]{1,32}$/;
const VALUE = new RegExp(`^[A-Za-z0-9+\\-./]{0,${LIMITS.maxPlainValueChars}}$`);
const DATA_VALUE = new RegExp(`^[A-Za-z0-9+\\-./]{0,${LIMITS.maxValueChars}}$`);
const isData = (pair) => pair.startsWith('data=');
const SALT = new RegExp(`^[A-Za-z0-9+\\-./]{4,${LIMITS.maxSaltChars}}$`);
const B64 = /^[A-Za-z0-9+/]*$/;
const DECIMAL = /^(0|[1-9][0-9]{0,9})$/;
const B64_VALUE = (c) => 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/'.indexOf(c);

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

/*
 * The one reading of a stored string, as `verify` reads it. Returns
 *   costs:   the m, t and p verify would compute with (the last of each; absent ones the
 *            defaults), or null when verify cannot get that far (the string does not split into
 *            fields, or an m, t or p is not a decimal: verify answers without taking memory);
 *   problem: why verify could never accept the string, or null;
 *   info:    everything inspect reports, when there is no problem;
 *   kinds:   the kinds of the problems: 'form' (the string's shape: a field missing or too
 *            many, a malformed parameter), 'nomatch' (a variant, version, parameter or hash
 *            that no password can match), 'range' (lengths and costs Argon2 refuses).
 */
function read(phc) {
  const f = fields(phc);
  if (!f) return { costs: null, problem: 'missing field', info: null, kinds: new Set(['form']) };
  if (!NAME.test(f.id)) return { costs: null, problem: 'invalid algorithm identifier', info: null, kinds: new Set(['form']) };
  let problem = null;
  // What kinds of fault the string has: its form, what it names (unsupported), its ranges.
  const kinds = new Set();
  const note = (what, kind) => {
    problem ??= what;
    kinds.add(kind);
  };
  if (f.extra) note('trailing fields', 'form');

  let costs = { memoryCost: DEFAULTS.memoryCost, timeCost: DEFAULTS.timeCost, parallelism: DEFAULTS.parallelism };
  if (f.params !== null) {
    const pairs = f.params.split(',');
    const plain = pairs.filter((pair) => !isData(pair)).join(',');
    if (f.params.length > LIMITS.maxParamsLength || plain.length > LIMITS.maxPlainParamsLength) {
      note('parameter string too long', 'form');
    }
    for (const pair of pairs) {
      const [name, value, ...more] = pair.split('=');
      if (!NAME.test(name) || value === undefined || more.length || !(isData(pair) ? DATA_VALUE : VALUE).test(value)) {
        note(`malformed parameter "${pair}"`, 'form');
      } else if (Object.hasOwn(COSTS, name)) {
        const n = decimal(value);
        if (n === null) {
          note(`parameter ${name} is not a decimal number`, 'nomatch');
          costs = null;
        } else if (costs) {
          costs[COSTS[name]] = n;
        }
      } else if (name === 'keyid' || name === 'data') {
        const n = b64Bytes(value);
        if (n === null || n > (name === 'keyid' ? 8 : LIMITS.maxDataBytes)) note(`parameter ${name} is invalid`, 'nomatch');
      } else {
        note(`unknown parameter ${name}`, 'nomatch');
      }
    }
  }
  const saltLength = f.salt !== null && SALT.test(f.salt) ? b64Bytes(f.salt) : null;
  if (f.salt === null || !SALT.test(f.salt)) note('missing or invalid salt', 'form');
  else if (saltLength === null || saltLength < LIMITS.minSaltBytes) {
    note(`salt is not B64 of at least ${LIMITS.minSaltBytes} bytes`, saltLength === null ? 'form' : 'range');
  }
  const hashLength = f.hash === null ? null : b64Bytes(f.hash);
  if (hashLength === null || hashLength < LIMITS.minHashBytes || hashLength > LIMITS.maxHashBytes) {
    note('missing or invalid hash', f.hash === null ? 'form' : hashLength === null ? 'nomatch' : 'range');
  }
  const algorithm = IDS.indexOf(f.id);
  if (algorithm < 0) note(`unsupported algorithm ${f.id}`, 'nomatch');
  const versionNumber = f.version === null ? ABSENT_VERSION : decimal(f.version);
  const version = VERSION_NUMBERS.indexOf(versionNumber);
  if (version < 0) note(`unsupported version ${f.version}`, 'nomatch');
  if (costs) {
    const { memoryCost: m, timeCost: t, parallelism: p } = costs;
    if (t < 1 || p < 1 || p > MAX_LANES || m < 8 || m < 8 * p) note('cost parameters out of range', 'range');
  }
  const info = problem ? null : { id: f.id, algorithm, version, versionNumber, ...costs, saltLength, hashLength };
  return { costs, problem, info, kinds };
}


module.exports = { IDS, VERSION_NUMBERS, DEFAULTS, ABSENT_VERSION, COSTS, MAX_LANES, MAX_U32, NAME, decimal, b64Bytes, fields, read };
