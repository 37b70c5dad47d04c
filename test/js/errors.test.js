'use strict';
// Error objects: plain Errors with a status name as their code, and non-ASCII text in messages.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { argonite, FAST } = require('./helpers');

const { hashSync, hashRawSync, verifySync } = argonite;

function caught(fn) {
  try {
    fn();
  } catch (error) {
    return error;
  }
  assert.fail('expected a throw');
}

describe('error objects', () => {
  // One failure from each layer: argument decoding, options, configuration, hashing, parsing.
  const failures = [
    ['wrong password type', () => hashSync(42), 'InvalidArg'],
    ['null option', () => hashRawSync('pw', { timeCost: null }), 'NumberExpected'],
    ['enum out of range', () => hashSync('pw', { algorithm: 5 }), 'InvalidArg'],
    ['salt of another kind', () => hashSync('pw', { salt: new Uint16Array(8) }), 'InvalidArg'],
    ['configuration', () => hashRawSync('pw', { timeCost: 0 }), 'InvalidArg'],
    ['PHC output length', () => hashSync('pw', { ...FAST, outputLen: 1025 }), 'GenericFailure'],
    ['raw salt too short', () => hashRawSync('pw', { ...FAST, salt: Buffer.alloc(4) }),
      'GenericFailure'],
    ['stored string not UTF-8', () => verifySync(Buffer.from([0x24, 0xff]), 'pw'), 'InvalidArg'],
    ['unparsable stored string', () => verifySync('argon2id', 'pw'), 'InvalidArg'],
  ];

  test('are plain Error instances carrying exactly message and code', () => {
    // Own keys the engine itself puts on every thrown Error (stack; in Bun also line, column and
    // source) are not the addon's.
    const engine = Object.getOwnPropertyNames(caught(() => {
      throw new Error('x');
    })).filter((key) => key !== 'message');
    for (const [name, fn, code] of failures) {
      const error = caught(fn);
      assert.equal(Object.getPrototypeOf(error), Error.prototype, name);
      assert.ok(error instanceof Error, name);
      assert.equal(error.name, 'Error', name);
      const own = Object.getOwnPropertyNames(error).filter((key) => !engine.includes(key)).sort();
      assert.deepEqual(own, ['code', 'message'], name);
      assert.deepEqual(Object.getOwnPropertySymbols(error), [], name);
      assert.equal(error.code, code, name);
      assert.equal(typeof error.message, 'string', name);
      assert.notEqual(error.message, '', name);
    }
  });

  test('each throw is a new object', () => {
    const fn = () => verifySync('', 'pw');
    assert.notEqual(caught(fn), caught(fn));
  });
});

describe('non-ASCII text in messages', () => {
  const hash = 'ePHX6tepXWusf6b6MH9TJ+SVGted3R/FtCkxq/X5UVo';
  const prefix = 'Invalid hashed password: ';
  const cases = [
    [`$argon2id$v=1é$m=8,t=1,p=1$c2FsdHNhbHQ$${hash}`,
      "invalid parameter value: contains invalid character: 'é'"],
    [`$argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHQ€$${hash}`, "salt invalid: contains invalid character: '€'"],
    [`$argon2id$v=19$m=8,t=1,p=1$c2Fsd🔑HNhbHQ$${hash}`,
      "salt invalid: contains invalid character: '🔑'"],
    [`$argon2id$v=19$m=ø,t=1$c2FsdHNhbHQ$${hash}`,
      "invalid parameter value: contains invalid character: 'ø'"],
  ];

  test('arrives unchanged, character and byte length intact', () => {
    for (const [stored, text] of cases) {
      for (const form of [stored, Buffer.from(stored)]) {
        const error = caught(() => verifySync(form, 'password'));
        assert.equal(error.code, 'InvalidArg');
        assert.equal(error.message, `${prefix}${text}`);
      }
    }
  });
});
