'use strict';
// How arguments are read: passwords and stored strings, the options object, unsigned 32-bit
// fields, algorithm and version, secret and salt, and the stored string's UTF-8.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const {
  argonite, FAST, SALT, throwsError, skipWithoutCli, cliRaw,
} = require('./helpers');

const { hashSync, hashRawSync, verifySync, Algorithm, Version } = argonite;

const WRONG_TYPE = /String.*Uint8Array/;
const raw = (password, options) => hashRawSync(password, { ...FAST, salt: SALT, ...options });

describe('password and hashed arguments', () => {
  test('a missing password is refused with InvalidArg naming both accepted types', () => {
    const stored = hashSync('pw', { ...FAST, salt: SALT });
    for (const call of [() => hashSync(), () => hashRawSync(), () => verifySync(),
      () => verifySync(stored)]) {
      throwsError(call, 'InvalidArg', WRONG_TYPE);
    }
  });

  test('string, Buffer, plain Uint8Array and offset views of the same UTF-8 bytes hash alike', () => {
    const text = 'pässwörd ✓';
    const utf8 = Buffer.from(text, 'utf8');
    const padded = Buffer.from(`<<<<${text}>>>>`, 'utf8');
    const poolSlice = padded.subarray(4, 4 + utf8.length);
    assert.ok(poolSlice.byteOffset > 0 && poolSlice.buffer.byteLength > poolSlice.length);
    const backing = new ArrayBuffer(utf8.length + 7);
    const view = new Uint8Array(backing, 5, utf8.length);
    view.set(utf8);
    new Uint8Array(backing).fill(0x41, 0, 5);

    const expected = raw(text);
    for (const password of [utf8, new Uint8Array(utf8), poolSlice, view]) {
      assert.deepEqual(raw(password), expected);
    }
    assert.notDeepEqual(raw(padded), expected);
  });

  test('the string form agrees with the reference tool', { skip: skipWithoutCli }, () => {
    const text = 'pässwörd ✓';
    assert.deepEqual(raw(text), cliRaw(text, { ...FAST, salt: SALT.toString() }));
  });

  test('bytes that are not UTF-8 are hashed as given', { skip: skipWithoutCli }, () => {
    const bytes = Buffer.from([0x61, 0xff, 0x62, 0xc0, 0x80]);
    assert.deepEqual(raw(bytes), cliRaw(bytes, { ...FAST, salt: SALT.toString() }));
  });

  const refused = [
    ['Uint8ClampedArray', new Uint8ClampedArray([1, 2, 3])],
    ['Int8Array', new Int8Array([1, 2, 3])],
    ['Uint16Array', new Uint16Array([1, 2, 3])],
    ['Float64Array', new Float64Array([1])],
    ['BigUint64Array', new BigUint64Array([1n])],
    ['ArrayBuffer', new ArrayBuffer(4)],
    ['DataView', new DataView(new ArrayBuffer(4))],
    ['array of numbers', [112, 119]],
    ['number', 42],
    ['null', null],
    ['plain object', {}],
    ['String object', new String('pw')],
    ['symbol', Symbol('pw')],
  ];

  test('values that are neither a string nor a Uint8Array are refused in every position', () => {
    const stored = hashSync('pw', { ...FAST, salt: SALT });
    for (const [name, value] of refused) {
      for (const [where, call] of [
        ['hashSync', () => hashSync(value, FAST)],
        ['hashRawSync', () => hashRawSync(value, FAST)],
        ['verifySync hashed', () => verifySync(value, 'pw')],
        ['verifySync password', () => verifySync(stored, value)],
      ]) {
        const error = throwsError(call, 'InvalidArg', WRONG_TYPE);
        assert.ok(error, `${name} as ${where}`);
      }
    }
  });

  test('the password is copied before the options are read', () => {
    const password = Buffer.from('original');
    const expected = raw(Buffer.from('original'));
    const options = {
      ...FAST,
      salt: SALT,
      get outputLen() {
        password.fill(0);
        return undefined;
      },
    };
    assert.deepEqual(hashRawSync(password, options), expected);
  });
});

describe('options object', () => {
  const DEFAULT_PHC = /^\$argon2id\$v=19\$m=19456,t=2,p=1\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43}$/;

  test('undefined, null, {}, a number and a string all mean the defaults', () => {
    for (const options of [undefined, null, {}, { memoryCost: undefined }, 42, 'options']) {
      assert.match(hashSync('pw', options), DEFAULT_PHC, `options ${String(options)}`);
    }
    assert.match(hashSync('pw'), DEFAULT_PHC);
  });

  test('inherited properties and getters are read like ordinary properties', () => {
    const expected = raw('pw', { timeCost: 2, outputLen: 20 });
    const inherited = Object.create({ ...FAST, timeCost: 2, salt: SALT });
    inherited.outputLen = 20;
    class Settings {
      get memoryCost() { return 8; }
      get timeCost() { return 2; }
      get outputLen() { return 20; }
      get salt() { return SALT; }
    }
    assert.deepEqual(hashRawSync('pw', inherited), expected);
    assert.deepEqual(hashRawSync('pw', new Settings()), expected);
  });

  test('fields are read once each, in their fixed order, and reading stops at the first failure', () => {
    const order = ['memoryCost', 'timeCost', 'outputLen', 'parallelism', 'algorithm', 'version',
      'secret', 'salt', 'associatedData'];
    const values = { ...FAST, outputLen: 16, parallelism: 1, algorithm: 2, version: 1,
      secret: Buffer.from('key'), salt: SALT, associatedData: Buffer.from('data') };
    const spy = (overrides) => {
      const reads = [];
      const target = { ...values, ...overrides };
      const proxy = new Proxy(target, {
        get(object, key, receiver) {
          reads.push(key);
          return Reflect.get(object, key, receiver);
        },
      });
      return { proxy, reads };
    };

    const ok = spy({});
    assert.equal(hashRawSync('pw', ok.proxy).length, 16);
    assert.deepEqual(ok.reads, order);

    for (const [field, bad] of [['timeCost', null], ['algorithm', 9], ['secret', 'text'],
      ['salt', {}], ['associatedData', new Uint16Array(2)]]) {
      const failing = spy({ [field]: bad });
      assert.throws(() => hashRawSync('pw', failing.proxy));
      assert.deepEqual(failing.reads, order.slice(0, order.indexOf(field) + 1), field);
    }
  });

  test('a failing getter stops decoding: later getters are never called', () => {
    const called = [];
    const options = {
      get memoryCost() { called.push('memoryCost'); return 8; },
      get timeCost() { called.push('timeCost'); return null; },
      get outputLen() { called.push('outputLen'); return 32; },
      get parallelism() { called.push('parallelism'); return 1; },
      get salt() { called.push('salt'); return SALT; },
    };
    throwsError(() => hashSync('pw', options), 'NumberExpected', / on Options\.timeCost$/);
    assert.deepEqual(called, ['memoryCost', 'timeCost']);
  });

  test('an exception thrown by a getter reaches the caller as it is', () => {
    class Custom extends RangeError {}
    const sentinels = [new TypeError('from the getter'), new Custom('subclass'), 'a plain string',
      { custom: true }, 17, null, undefined];
    for (const sentinel of sentinels) {
      for (const field of ['memoryCost', 'version', 'salt']) {
        const options = { ...FAST, get [field]() { throw sentinel; } };
        for (const call of [() => hashSync('pw', options), () => hashRawSync('pw', options),
          () => verifySync('$argon2id', 'pw', options)]) {
          let received = Symbol('nothing thrown');
          try {
            call();
          } catch (error) {
            received = error;
          }
          assert.equal(received, sentinel, `${String(sentinel)} from ${field}`);
        }
      }
    }
  });

  test('secret and salt bytes are copied when they are read', () => {
    const secret = Buffer.from('secret key');
    const expected = raw('pw', { secret: Buffer.from('secret key') });
    assert.notDeepEqual(expected, raw('pw', { secret: Buffer.alloc(secret.length) }));
    const options = {
      ...FAST,
      secret,
      get salt() {
        secret.fill(0);
        return SALT;
      },
    };
    assert.deepEqual(hashRawSync('pw', options), expected);
  });
});

describe('unsigned 32-bit fields', () => {
  const FIELDS = ['memoryCost', 'timeCost', 'outputLen', 'parallelism'];
  const NON_NUMBERS = [
    [null, 'Null'], [true, 'Boolean'], ['8', 'String'], [{}, 'Object'], [[8], 'Object'],
    [() => 8, 'Function'], [Symbol('n'), 'Symbol'], [8n, 'Unknown'], [new Number(8), 'Object'],
  ];

  test('non-numbers fail with NumberExpected naming the received type, with the field suffix', () => {
    for (const field of FIELDS) {
      for (const [value, typeName] of NON_NUMBERS) {
        const error = throwsError(() => hashRawSync('pw', { ...FAST, [field]: value }),
          'NumberExpected');
        assert.ok(error.message.endsWith(` on Options.${field}`), error.message);
        assert.ok(error.message.includes(typeName), `${typeName}: ${error.message}`);
      }
    }
  });

  test('numbers convert as ToUint32: truncation toward zero and wrap-around modulo 2^32', () => {
    const cases = [
      // [options, equivalent options]
      [{ timeCost: 2.9 }, { timeCost: 2 }],
      [{ memoryCost: 16.99 }, { memoryCost: 16 }],
      [{ memoryCost: 2 ** 32 + 8 }, { memoryCost: 8 }],
      [{ outputLen: 2 ** 32 + 16 }, { outputLen: 16 }],
      [{ outputLen: -(2 ** 32) + 16 }, { outputLen: 16 }],
      [{ parallelism: 2 ** 32 + 1 }, { parallelism: 1 }],
      [{ timeCost: 1 - 2 ** 32 }, { timeCost: 1 }],
    ];
    for (const [given, same] of cases) {
      assert.deepEqual(raw('pw', given), raw('pw', same), JSON.stringify(given));
    }
    assert.notDeepEqual(raw('pw', { timeCost: 2 }), raw('pw', { timeCost: 3 }));
    assert.match(hashSync('pw', { ...FAST, timeCost: 2.9, salt: SALT }), /\$m=8,t=2,p=1\$/);
  });

  test('NaN, the infinities and -0 become 0, and -1 becomes 4294967295', () => {
    for (const zero of [NaN, Infinity, -Infinity, -0, 0.5]) {
      throwsError(() => raw('pw', { outputLen: zero }), 'InvalidArg', 'output is too short');
      throwsError(() => raw('pw', { timeCost: zero }), 'InvalidArg', 'time cost is too small');
    }
    // 4294967295 lanes need more memory than any 32-bit memoryCost: 8 * p is not wrapped.
    throwsError(() => raw('pw', { parallelism: -1 }), 'InvalidArg', 'memory cost is too small');
    throwsError(() => raw('pw', { memoryCost: -1, parallelism: -1 }), 'InvalidArg',
      'memory cost is too small');
    throwsError(() => hashSync('pw', { ...FAST, outputLen: -1 }), 'GenericFailure',
      'output size too long, expected at most 1024 bytes');
  });
});

describe('algorithm and version', () => {
  test('members select the variant and version written into the string', () => {
    const cases = [
      [{ algorithm: Algorithm.Argon2d }, '$argon2d$v=19$'],
      [{ algorithm: Algorithm.Argon2i }, '$argon2i$v=19$'],
      [{ algorithm: Algorithm.Argon2id }, '$argon2id$v=19$'],
      [{ version: Version.V0x10 }, '$argon2id$v=16$'],
      [{ version: Version.V0x13 }, '$argon2id$v=19$'],
      [{ algorithm: 2 ** 32 + 1, version: 2 ** 32 }, '$argon2i$v=16$'],
      [{ algorithm: 0.7, version: 1.5 }, '$argon2d$v=19$'],
    ];
    for (const [options, prefix] of cases) {
      const phc = hashSync('pw', { ...FAST, salt: SALT, ...options });
      assert.ok(phc.startsWith(prefix), `${JSON.stringify(options)}: ${phc}`);
    }
  });

  test('numbers outside the enumeration fail with InvalidArg and the signed value', () => {
    const cases = [
      ['algorithm', 3, 'Algorithm'], ['algorithm', -1, 'Algorithm'],
      ['algorithm', 2 ** 31, 'Algorithm', -(2 ** 31)], ['algorithm', 2 ** 32 - 1, 'Algorithm', -1],
      ['version', 2, 'Version'], ['version', 7, 'Version'], ['version', 19, 'Version'],
      ['version', 16, 'Version'], ['version', -1, 'Version'],
    ];
    for (const [field, value, name, shown = value] of cases) {
      for (const fn of [hashSync, hashRawSync]) {
        throwsError(() => fn('pw', { ...FAST, salt: SALT, [field]: value }), 'InvalidArg',
          `value \`${shown}\` does not match any variant of enum \`${name}\` on Options.${field}`);
      }
    }
  });

  test('non-numbers fail with NumberExpected and the inner conversion error in text form', () => {
    const cases = [['Argon2id', 'String'], [null, 'Null'], [true, 'Boolean'], [{}, 'Object'],
      [2n, 'Unknown']];
    for (const [field, name] of [['algorithm', 'Algorithm'], ['version', 'Version']]) {
      for (const [value, typeName] of cases) {
        const error = throwsError(() => hashSync('pw', { ...FAST, [field]: value }),
          'NumberExpected');
        const prefix = `Failed to convert napi value into enum \`${name}\`. NumberExpected, `;
        assert.ok(error.message.startsWith(prefix), error.message);
        assert.ok(error.message.endsWith(` on Options.${field}`), error.message);
        const inner = error.message.slice(prefix.length, -` on Options.${field}`.length);
        assert.ok(inner.includes(typeName), inner);
        // The inner error names the signed type, so it differs from the unsigned fields' text.
        const unsigned = throwsError(() => hashSync('pw', { memoryCost: value }), 'NumberExpected');
        assert.notEqual(inner, unsigned.message.slice(0, -' on Options.memoryCost'.length));
      }
    }
  });
});

describe('secret, salt and associatedData', () => {
  const cases = [
    ['a string', 'text', 'InvalidArg', 'Failed to create reference from Buffer'],
    ['a number', 16, 'InvalidArg', 'Failed to create reference from Buffer'],
    ['null', null, 'InvalidArg', 'Failed to create reference from Buffer'],
    ['a boolean', false, 'InvalidArg', 'Failed to create reference from Buffer'],
    ['a plain object', {}, 'InvalidArg', 'Get TypedArray info failed'],
    ['an array', [1, 2, 3, 4, 5, 6, 7, 8], 'InvalidArg', 'Get TypedArray info failed'],
    ['an ArrayBuffer', new ArrayBuffer(16), 'InvalidArg', 'Get TypedArray info failed'],
    ['a DataView', new DataView(new ArrayBuffer(16)), 'InvalidArg', 'Get TypedArray info failed'],
    ['a Uint16Array', new Uint16Array(8), 'InvalidArg', 'Expected Uint8Array, got Uint16Array'],
    ['an Int8Array', new Int8Array(16), 'InvalidArg', 'Expected Uint8Array, got Int8Array'],
    ['a Uint8ClampedArray', new Uint8ClampedArray(16), 'InvalidArg',
      'Expected Uint8Array, got Uint8ClampedArray'],
    ['a Float64Array', new Float64Array(2), 'InvalidArg', 'Expected Uint8Array, got Float64Array'],
    ['a BigInt64Array', new BigInt64Array(2), 'InvalidArg', 'Expected Uint8Array, got UnknownArray'],
  ];

  test('values of the wrong kind fail with the exact message and field suffix', () => {
    for (const field of ['secret', 'salt', 'associatedData']) {
      for (const [name, value, code, message] of cases) {
        for (const call of [() => hashSync('pw', { ...FAST, [field]: value }),
          () => hashRawSync('pw', { ...FAST, [field]: value }),
          () => verifySync('$argon2id', 'pw', { [field]: value })]) {
          const error = throwsError(call, code, `${message} on Options.${field}`);
          assert.ok(error, `${name} as ${field}`);
        }
      }
    }
  });

  test('a Buffer and a plain Uint8Array with the same bytes are the same secret, salt and data', () => {
    const expected = raw('pw', { secret: Buffer.from('0123456789'), salt: Buffer.from('salty-salt'),
      associatedData: Buffer.from('context') });
    const plain = (text) => new Uint8Array(Buffer.from(text));
    assert.deepEqual(raw('pw', { secret: plain('0123456789'), salt: plain('salty-salt'),
      associatedData: plain('context') }), expected);
    const pool = Buffer.from('##0123456789##salty-salt##context##');
    assert.deepEqual(raw('pw', { secret: pool.subarray(2, 12), salt: pool.subarray(14, 24),
      associatedData: pool.subarray(26, 33) }), expected);
  });
});

describe('verify: the stored string must be UTF-8, the password is its bytes', () => {
  const cases = [
    [[0xff], 'invalid utf-8 sequence of 1 bytes from index 0'],
    [[0xe2, 0x82], 'incomplete utf-8 byte sequence from index 0'],
    [[0x61, 0x62, 0xe2, 0x28, 0xa1], 'invalid utf-8 sequence of 1 bytes from index 2'],
    [[0xf0, 0x90, 0x80, 0x41], 'invalid utf-8 sequence of 3 bytes from index 0'],
    [[0x70, 0xe2, 0x82, 0x41], 'invalid utf-8 sequence of 2 bytes from index 1'],
    [[0xc0, 0x80], 'invalid utf-8 sequence of 1 bytes from index 0'],
    [[0xed, 0xa0, 0x80], 'invalid utf-8 sequence of 1 bytes from index 0'],
    [[0xf4, 0x90, 0x80, 0x80], 'invalid utf-8 sequence of 1 bytes from index 0'],
    [[0x70, 0x77, 0xf0, 0x9f, 0x98], 'incomplete utf-8 byte sequence from index 2'],
    [[0xc3, 0xa9, 0x80], 'invalid utf-8 sequence of 1 bytes from index 2'],
  ];

  test('password bytes that are not UTF-8 verify against their own hash, in both forms', async () => {
    for (const [bytes] of cases) {
      const password = Buffer.from(bytes);
      const stored = hashSync(password, { ...FAST, salt: SALT });
      const other = Buffer.from([...bytes, 0x00]);
      assert.equal(verifySync(stored, password), true, `${password.toString('hex')}`);
      assert.equal(verifySync(stored, new Uint8Array(password)), true);
      assert.equal(verifySync(stored, other), false);
      assert.equal(await argonite.verify(stored, password), true);
      assert.equal(await argonite.verify(Buffer.from(stored), other), false);
    }
  });

  test('a password of bytes is not the string its bytes decode to', () => {
    // Decoding 0xff as UTF-8 would give U+FFFD, whose UTF-8 is ef bf bd.
    const stored = hashSync(Buffer.from([0x61, 0xff]), { ...FAST, salt: SALT });
    assert.equal(verifySync(stored, Buffer.from([0x61, 0xff]).toString('utf8')), false);
    assert.equal(verifySync(stored, Buffer.from([0x61, 0xef, 0xbf, 0xbd])), false);
  });

  test('invalid hashed bytes fail with InvalidArg and the position of the fault', () => {
    for (const [bytes, message] of cases) {
      throwsError(() => verifySync(Buffer.from(bytes), 'pw'), 'InvalidArg', message);
    }
    const prefixed = Buffer.concat([Buffer.from('$argon2id'), Buffer.from([0xff])]);
    throwsError(() => verifySync(prefixed, 'pw'), 'InvalidArg',
      'invalid utf-8 sequence of 1 bytes from index 9');
  });

  test('with both invalid, the fault of the stored string is reported, before any parsing', () => {
    throwsError(() => verifySync(Buffer.from([0xe2, 0x82]), Buffer.from([0x61, 0x61, 0xff])),
      'InvalidArg', 'incomplete utf-8 byte sequence from index 0');
    throwsError(() => verifySync(Buffer.from([0x24, 0xff]), Buffer.from([0xff]), { timeCost: 0 }),
      'InvalidArg', 'invalid utf-8 sequence of 1 bytes from index 1');
    // A password of bytes is never checked: the stored string's parse error comes next.
    throwsError(() => verifySync('', Buffer.from([0xff]), { timeCost: 0 }), 'InvalidArg',
      'Invalid hashed password: password hash string missing field');
  });

  test('valid multi-byte UTF-8 in a Uint8Array verifies like the string', () => {
    const text = 'ünïcødé 🔑';
    const phc = hashSync(text, { ...FAST, salt: SALT });
    assert.equal(verifySync(phc, Buffer.from(text)), true);
    assert.equal(verifySync(Buffer.from(phc), new Uint8Array(Buffer.from(text))), true);
  });
});
