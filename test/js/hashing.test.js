'use strict';
// PHC hashing: the output, agreement with the reference tool, salt and output lengths, and the
// configuration checks in their order.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const {
  argonite, FAST, SALT, b64, unb64, phcFields, throwsError, skipWithoutCli, cliEncoded,
} = require('./helpers');
const limits = require('../../lib/phc-limits');

const { hashSync, hashRawSync, Algorithm, Version } = argonite;
const B64_CHARS = /^[A-Za-z0-9+/]*$/;

describe('hashSync output', () => {
  test('defaults: argon2id, v=19, m=19456,t=2,p=1, a 22-character salt, a 43-character hash', () => {
    const phc = hashSync('password');
    assert.equal(typeof phc, 'string');
    assert.equal(phc.length, 97);
    assert.match(phc, /^\$argon2id\$v=19\$m=19456,t=2,p=1\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43}$/);
    const { salt, hash } = phcFields(phc);
    assert.equal(unb64(salt).length, 16);
    assert.equal(unb64(hash).length, 32);
    assert.equal(b64(unb64(salt)), salt, 'canonical B64');
  });

  test('random salts differ from call to call', () => {
    const salts = new Set();
    for (let i = 0; i < 4; i += 1) salts.add(phcFields(hashSync('password', FAST)).salt);
    assert.equal(salts.size, 4);
  });

  test('the same password, salt and options give the same string', () => {
    const options = { ...FAST, salt: SALT, outputLen: 24 };
    assert.equal(hashSync('password', options), hashSync('password', options));
    assert.notEqual(hashSync('password', options), hashSync('passwore', options));
  });

  test('memoryCost 19457 is written as given', () => {
    const phc = hashSync('pw', { memoryCost: 19457, timeCost: 1, salt: SALT });
    assert.equal(phcFields(phc).params, 'm=19457,t=1,p=1');
  });

  test('a secret changes the hash field only, and an empty secret is no secret', () => {
    const options = { ...FAST, salt: SALT };
    const plain = phcFields(hashSync('pw', options));
    const keyed = phcFields(hashSync('pw', { ...options, secret: Buffer.from('pepper') }));
    const empty = phcFields(hashSync('pw', { ...options, secret: new Uint8Array(0) }));
    assert.notEqual(keyed.hash, plain.hash);
    assert.deepEqual({ ...keyed, hash: plain.hash }, plain);
    assert.deepEqual(empty, plain);
  });
});

describe('hashSync against the reference tool', { skip: skipWithoutCli }, () => {
  const cases = [
    { salt: 'saltsalt' },
    { salt: 'saltsalt', memoryCost: 19457, timeCost: 1 },
    { salt: 'sixteen byte slt', ...FAST, algorithm: Algorithm.Argon2d },
    { salt: 'sixteen byte slt', ...FAST, algorithm: Algorithm.Argon2i, version: Version.V0x10 },
    { salt: 'sixteen byte slt', memoryCost: 64, timeCost: 3, parallelism: 4 },
    { salt: 'x'.repeat(48), ...FAST, outputLen: 10 },
    { salt: 'eight-by', ...FAST, outputLen: 64, version: Version.V0x10 },
  ];

  test('hashSync with a given salt writes the same string as the argon2 command', () => {
    for (const { salt, ...settings } of cases) {
      for (const password of ['password', 'pässwörd 🔑']) {
        const expected = cliEncoded(password, { salt, ...settings });
        assert.equal(hashSync(password, { ...settings, salt: Buffer.from(salt) }), expected,
          JSON.stringify({ salt, ...settings }));
      }
    }
  });
});

describe('salt length', () => {
  test('a given salt is written as its B64 text: 8 bytes up to the bound', () => {
    for (const [bytes, chars] of [[8, 11], [9, 12], [10, 14], [16, 22], [48, 64], [49, 66],
      [64, 86], [limits.maxSaltBytes, limits.maxSaltChars]]) {
      const salt = Buffer.alloc(bytes, 0).map((_, i) => (i * 37 + 11) & 0xff);
      const fields = phcFields(hashSync('pw', { ...FAST, salt }));
      assert.equal(fields.salt, b64(salt));
      assert.equal(fields.salt.length, chars);
      assert.match(fields.salt, B64_CHARS);
    }
  });

  test('too short or too long salts fail with their status and message', () => {
    const cases = [
      [0, 'GenericFailure', 'salt invalid: value to short'],
      [1, 'GenericFailure', 'salt invalid: value to short'],
      [2, 'GenericFailure', 'salt invalid: value to short'],
      [3, 'GenericFailure', 'salt invalid: value to short'],
      [7, 'GenericFailure', 'salt invalid: value to short'],
      [limits.maxSaltBytes + 1, 'InvalidArg', 'invalid Base64 length'],
      [4 * limits.maxSaltBytes, 'InvalidArg', 'invalid Base64 length'],
    ];
    for (const [length, code, message] of cases) {
      throwsError(() => hashSync('pw', { ...FAST, salt: Buffer.alloc(length, 0x61) }), code,
        message);
    }
  });
});

describe('output length', () => {
  test('4 bytes up to the bound are accepted and give a hash field of ceil(4n/3) characters', () => {
    for (const [outputLen, chars] of [[4, 6], [9, 12], [10, 14], [11, 15], [12, 16], [32, 43],
      [64, 86], [65, 87], [limits.maxHashBytes, Math.ceil((4 * limits.maxHashBytes) / 3)]]) {
      const { hash } = phcFields(hashSync('pw', { ...FAST, salt: SALT, outputLen }));
      assert.equal(hash.length, chars);
      assert.equal(unb64(hash).length, outputLen);
    }
  });

  test('lengths outside the bounds fail with their status and message', () => {
    const tooLong = `output size too long, expected at most ${limits.maxHashBytes} bytes`;
    const cases = [
      [0, 'InvalidArg', 'output is too short'],
      [3, 'InvalidArg', 'output is too short'],
      [limits.maxHashBytes + 1, 'GenericFailure', tooLong],
      [2 ** 32 - 1, 'GenericFailure', tooLong],
    ];
    for (const [outputLen, code, message] of cases) {
      for (const salt of [SALT, undefined]) {
        throwsError(() => hashSync('pw', { ...FAST, salt, outputLen }), code, message);
      }
    }
  });
});

describe('configuration checks (hashSync and hashRawSync alike)', () => {
  const rejected = [
    [{ memoryCost: 7 }, 'memory cost is too small'],
    [{ memoryCost: 0 }, 'memory cost is too small'],
    [{ memoryCost: 15, parallelism: 2 }, 'memory cost is too small'],
    [{ memoryCost: 0, timeCost: 0 }, 'memory cost is too small'],
    [{ timeCost: 0 }, 'time cost is too small'],
    [{ timeCost: 0, parallelism: 0 }, 'time cost is too small'],
    [{ memoryCost: 19456, parallelism: 0 }, 'not enough threads'],
    [{ memoryCost: 19456, parallelism: 0, outputLen: 3 }, 'not enough threads'],
    [{ memoryCost: 134217728, parallelism: 16777216 }, 'too many threads'],
    [{ memoryCost: 19456, parallelism: 16777216 }, 'memory cost is too small'],
    [{ memoryCost: 4294967295, parallelism: 4294967295 }, 'memory cost is too small'],
    [{ memoryCost: 4294967295, parallelism: 536870912 }, 'memory cost is too small'],
    [{ outputLen: 3 }, 'output is too short'],
  ];

  test('invalid settings fail with InvalidArg and the first failing check', () => {
    for (const [options, message] of rejected) {
      for (const fn of [hashSync, hashRawSync]) {
        for (const salt of [SALT, undefined]) {
          throwsError(() => fn('pw', { ...FAST, salt, ...options }), 'InvalidArg', message);
        }
      }
    }
  });

  test('the smallest valid memory for one and two lanes is accepted', () => {
    for (const options of [{ memoryCost: 8 }, { memoryCost: 16, parallelism: 2 },
      { memoryCost: 24, parallelism: 3 }]) {
      assert.match(hashSync('pw', { ...FAST, salt: SALT, ...options }),
        new RegExp(`\\$m=${options.memoryCost},t=1,p=${options.parallelism ?? 1}\\$`));
    }
  });
});

describe('order of the checks', () => {
  test('each example reports the step that comes first', () => {
    const cases = [
      // An oversized salt is reported before the configuration is validated.
      [{ salt: Buffer.alloc(limits.maxSaltBytes + 1), memoryCost: 0 }, 'InvalidArg', 'invalid Base64 length'],
      [{ salt: Buffer.alloc(limits.maxSaltBytes + 1), outputLen: 3 }, 'InvalidArg', 'invalid Base64 length'],
      // So is associated data longer than a string holds, after the salt.
      [{ associatedData: Buffer.alloc(limits.maxDataBytes + 1), memoryCost: 0 }, 'InvalidArg',
        `associated data is too long for a PHC string, expected at most ${limits.maxDataBytes} bytes`],
      [{ salt: Buffer.alloc(limits.maxSaltBytes + 1), associatedData: Buffer.alloc(limits.maxDataBytes + 1) },
        'InvalidArg', 'invalid Base64 length'],
      // The configuration comes before the salt's length.
      [{ salt: Buffer.alloc(2), memoryCost: 0 }, 'InvalidArg', 'memory cost is too small'],
      [{ salt: Buffer.alloc(0), outputLen: 3 }, 'InvalidArg', 'output is too short'],
      // A salt string under 4 characters is caught before the output length.
      [{ salt: Buffer.alloc(2), outputLen: 5 }, 'GenericFailure', 'salt invalid: value to short'],
      [{ salt: Buffer.alloc(2), outputLen: limits.maxHashBytes + 1 }, 'GenericFailure',
        'salt invalid: value to short'],
      // A salt of 3 to 7 bytes only fails inside Argon2, after the output length.
      [{ salt: Buffer.alloc(3), outputLen: limits.maxHashBytes + 1 }, 'GenericFailure',
        `output size too long, expected at most ${limits.maxHashBytes} bytes`],
      [{ salt: Buffer.alloc(5), outputLen: 4 }, 'GenericFailure', 'salt invalid: value to short'],
    ];
    for (const [options, code, message] of cases) {
      throwsError(() => hashSync('pw', { ...FAST, ...options }), code, message);
    }
  });
});
