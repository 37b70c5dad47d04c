'use strict';
// Raw hashing: the output, agreement with the reference tool, and the lengths it takes.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const {
  argonite, FAST, SALT, unb64, phcFields, throwsError, skipWithoutCli, cliRaw,
} = require('./helpers');

const { hashSync, hashRawSync, Algorithm, Version } = argonite;

// Node's own Argon2 (Node 24.7 and later), an oracle for the raw bytes.
const nodeArgon2 = require('node:crypto').argon2Sync;
const skipWithoutNodeArgon2 = typeof nodeArgon2 === 'function' ? false
  : `this runtime has no crypto.argon2Sync (Node ${process.version}; Node 24.7 and later have it)`;

describe('associated data', () => {
  const NAMES = ['argon2d', 'argon2i', 'argon2id'];
  test('gives the bytes Node\'s crypto.argon2 gives, of any length', { skip: skipWithoutNodeArgon2 }, () => {
    for (const [length, algorithm] of [[1, 2], [32, 0], [33, 1], [1024, 2], [5000, 2]]) {
      const associatedData = Buffer.alloc(length, length & 0xff);
      const ours = hashRawSync('password', { ...FAST, salt: SALT, algorithm, associatedData, outputLen: 40 });
      const theirs = nodeArgon2(NAMES[algorithm], { message: Buffer.from('password'), nonce: SALT,
        parallelism: 1, tagLength: 40, memory: 8, passes: 1, associatedData });
      assert.deepEqual(ours, theirs, `${length} bytes`);
    }
  });

  test('changes the bytes; empty data is no data', () => {
    const plain = hashRawSync('password', { ...FAST, salt: SALT });
    assert.deepEqual(hashRawSync('password', { ...FAST, salt: SALT, associatedData: new Uint8Array(0) }), plain);
    assert.notDeepEqual(hashRawSync('password', { ...FAST, salt: SALT, associatedData: Buffer.from([0]) }), plain);
    // Far past what a PHC string holds: only hash refuses it.
    const long = Buffer.alloc(100000, 1);
    assert.equal(hashRawSync('password', { ...FAST, salt: SALT, associatedData: long }).length, 32);
    throwsError(() => hashSync('password', { ...FAST, salt: SALT, associatedData: long }), 'InvalidArg',
      /^associated data is too long for a PHC string/);
  });
});

describe('hashRawSync output', () => {
  test('no options: a 32-byte Buffer, different on every call', () => {
    const first = hashRawSync('password');
    const second = hashRawSync('password');
    assert.ok(Buffer.isBuffer(first));
    assert.equal(first.length, 32);
    assert.equal(second.length, 32);
    assert.notDeepEqual(first, second);
  });

  test('a given salt gives the same bytes every time', () => {
    const options = { ...FAST, salt: SALT };
    assert.deepEqual(hashRawSync('password', options), hashRawSync('password', options));
  });

  test('the bytes equal the decoded hash field of hashSync for the same inputs', () => {
    const cases = [
      { salt: Buffer.from('eight-by') },
      { salt: SALT, outputLen: 10 },
      { salt: SALT, outputLen: 64 },
      { salt: Buffer.alloc(48, 7), algorithm: Algorithm.Argon2d },
      { salt: SALT, algorithm: Algorithm.Argon2i, version: Version.V0x10 },
      { salt: SALT, memoryCost: 32, parallelism: 4, timeCost: 2 },
      { salt: SALT, secret: Buffer.from('a secret key') },
      { salt: SALT, outputLen: 4 },
      { salt: Buffer.alloc(1024, 9), outputLen: 1024 },
      { salt: SALT, associatedData: Buffer.from('bound to this context') },
    ];
    for (const options of cases) {
      for (const password of ['password', Buffer.from([0x00, 0xff, 0x10])]) {
        const settings = { ...FAST, ...options };
        const { hash } = phcFields(hashSync(password, settings));
        assert.deepEqual(hashRawSync(password, settings), unb64(hash), JSON.stringify(options));
      }
    }
  });

  test('the default settings agree with hashSync too', () => {
    const { hash } = phcFields(hashSync('password', { salt: SALT }));
    assert.deepEqual(hashRawSync('password', { salt: SALT }), unb64(hash));
  });

  test('an empty secret equals no secret; another secret changes the bytes', () => {
    const none = hashRawSync('pw', { ...FAST, salt: SALT });
    assert.deepEqual(hashRawSync('pw', { ...FAST, salt: SALT, secret: Buffer.alloc(0) }), none);
    assert.deepEqual(hashRawSync('pw', { ...FAST, salt: SALT, secret: undefined }), none);
    const a = hashRawSync('pw', { ...FAST, salt: SALT, secret: Buffer.from('a') });
    const b = hashRawSync('pw', { ...FAST, salt: SALT, secret: Buffer.from('b') });
    assert.notDeepEqual(a, none);
    assert.notDeepEqual(a, b);
  });
});

describe('hashRawSync against the reference tool', { skip: skipWithoutCli }, () => {
  const cases = [
    { salt: 'saltsalt' },
    { salt: 'saltsalt', memoryCost: 19457, timeCost: 1 },
    { salt: 'eight-by', ...FAST, outputLen: 4 },
    { salt: 'eight-by', ...FAST, outputLen: 100 },
    { salt: 'a hundred bytes '.repeat(7).slice(0, 100), ...FAST },
    { salt: 'sixteen byte slt', ...FAST, algorithm: Algorithm.Argon2d, version: Version.V0x10 },
    { salt: 'sixteen byte slt', memoryCost: 40, timeCost: 2, parallelism: 5,
      algorithm: Algorithm.Argon2i },
  ];

  test('hashRawSync equals the raw bytes of the argon2 command', () => {
    for (const { salt, ...settings } of cases) {
      const expected = cliRaw('password', { salt, ...settings });
      const actual = hashRawSync('password', { ...settings, salt: Buffer.from(salt) });
      assert.deepEqual(actual, expected, JSON.stringify({ salt, ...settings }));
      assert.equal(actual.length, settings.outputLen ?? 32);
    }
  });
});

describe('hashRawSync lengths', () => {
  test('output lengths from 4 up, with no upper bound of 64', () => {
    for (const outputLen of [4, 5, 9, 65, 100, 1024]) {
      const bytes = hashRawSync('pw', { ...FAST, salt: SALT, outputLen });
      assert.ok(Buffer.isBuffer(bytes));
      assert.equal(bytes.length, outputLen);
    }
  });

  test('output lengths below 4 fail with InvalidArg before any hashing', () => {
    for (const outputLen of [0, 1, 3]) {
      for (const salt of [SALT, Buffer.alloc(0), undefined]) {
        throwsError(() => hashRawSync('pw', { ...FAST, salt, outputLen }), 'InvalidArg',
          'output is too short');
      }
    }
  });

  test('salts of 8 bytes and more are used as given; shorter ones fail', () => {
    for (const length of [8, 9, 48, 49, 100, 1000]) {
      const salt = Buffer.alloc(length, 0x5a);
      assert.equal(hashRawSync('pw', { ...FAST, salt }).length, 32, `${length}-byte salt`);
    }
    for (const length of [0, 1, 2, 7]) {
      throwsError(() => hashRawSync('pw', { ...FAST, salt: Buffer.alloc(length, 0x5a) }),
        'GenericFailure', 'salt is too short');
    }
  });

  test('invalid costs are reported before the salt is looked at', () => {
    throwsError(() => hashRawSync('pw', { salt: Buffer.alloc(2), timeCost: 0 }), 'InvalidArg',
      'time cost is too small');
    throwsError(() => hashRawSync('pw', { salt: Buffer.alloc(200), memoryCost: 7 }), 'InvalidArg',
      'memory cost is too small');
  });
});
