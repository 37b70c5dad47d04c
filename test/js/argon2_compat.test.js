'use strict';
// argonite/argon2-compat against npm argon2 itself: the same calls give the same strings and
// bytes, the same resolutions, and rejections of the same class.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { argonite, SALT, loadPeer } = require('./helpers');
const compat = require('argonite/argon2-compat');

const { peer, skipWithoutPeer } = loadPeer();
const cheap = { memoryCost: 8, timeCost: 1, parallelism: 1 };

// What a call settles with: its value, or the class of its error.
async function outcome(call) {
  try {
    const value = await call();
    return { value: Buffer.isBuffer(value) ? `Buffer ${value.toString('hex')}` : value };
  } catch (error) {
    return { throws: error?.constructor?.name ?? typeof error };
  }
}

describe('hash', () => {
  const made = [
    ['the defaults (64 MiB, t=3, p=4, argon2id)', 'pw', { salt: SALT }],
    ['argon2i', 'pw', { ...cheap, salt: SALT, type: compat.argon2i }],
    ['argon2d, version 0x10', 'pw', { ...cheap, salt: SALT, type: compat.argon2d, version: 0x10 }],
    ['a 4-byte hash', 'pw', { ...cheap, salt: SALT, hashLength: 4 }],
    ['a 100-byte hash', 'pw', { ...cheap, salt: SALT, hashLength: 100 }],
    ['a 64-byte salt', 'pw', { ...cheap, salt: Buffer.alloc(64, 7) }],
    ['a secret', 'pw', { ...cheap, salt: SALT, secret: Buffer.from('pepper') }],
    ['associated data', 'pw', { ...cheap, salt: SALT, associatedData: Buffer.from('tenant 42') }],
    ['raw bytes', 'pw', { ...cheap, salt: SALT, raw: true }],
    ['raw bytes of 64, argon2i', 'pw', { ...cheap, salt: SALT, raw: true, hashLength: 64, type: compat.argon2i }],
    ['a Buffer password', Buffer.from([0xff, 0x00, 0x80]), { ...cheap, salt: SALT }],
    ['an empty password', '', { ...cheap, salt: SALT }],
    ['two lanes', 'pässwörd', { memoryCost: 64, timeCost: 2, parallelism: 2, salt: SALT }],
  ];
  test('the same strings and bytes for the same inputs and salt', { skip: skipWithoutPeer }, async () => {
    for (const [name, password, options] of made) {
      assert.deepEqual(await outcome(() => compat.hash(password, options)),
        await outcome(() => peer.hash(password, options)), name);
    }
  });

  const refused = [
    ['a hash under 4 bytes', { hashLength: 3 }],
    ['memory under 8 KiB', { memoryCost: 1 }],
    ['memory under 8 × lanes', { memoryCost: 8, parallelism: 4 }],
    ['no passes', { timeCost: 0 }],
    ['no lanes', { parallelism: 0 }],
    ['an unknown type', { type: 5 }],
    ['memory above 32 bits', { memoryCost: 2 ** 32 }],
    ['a hash length above 32 bits', { hashLength: 2 ** 32 }],
    ['a salt under 8 bytes', { salt: Buffer.alloc(4) }],
  ];
  test('refusals of the same class', { skip: skipWithoutPeer }, async () => {
    for (const [name, options] of refused) {
      const ours = await outcome(() => compat.hash('pw', { ...cheap, ...options }));
      assert.ok(ours.throws, `${name}: ${JSON.stringify(ours)}`);
      assert.deepEqual(ours, await outcome(() => peer.hash('pw', { ...cheap, ...options })), name);
    }
    assert.deepEqual(await outcome(() => compat.hash(12345)), await outcome(() => peer.hash(12345)));
  });

  test('a fresh 16-byte salt when none is given, also for raw bytes', async () => {
    const [a, b] = [await compat.hash('pw', cheap), await compat.hash('pw', cheap)];
    assert.notEqual(a, b);
    assert.equal(Buffer.from(a.split('$')[4], 'base64').length, 16);
    assert.notDeepEqual(await compat.hash('pw', { ...cheap, raw: true }), await compat.hash('pw', { ...cheap, raw: true }));
    assert.equal(argonite.verifySync(a, 'pw'), true);
  });
});

describe('verify', () => {
  const stored = argonite.hashSync('pw', { ...cheap, salt: SALT });
  const [, , , , salt, digest] = stored.split('$');
  const withParams = (params) => `$argon2id$v=19$${params}$${salt}$${digest}`;
  const digests = [
    ['its own string, the right password', stored],
    ['a bcrypt string', '$2b$10$abc'],
    ['a whole bcrypt string', '$2b$10$N9qo8uLOickgx2ZMRZoMyeIjZAgcfl7p92ldGxad68LJZdL17lhWy'],
    ['no $ first', 'plain'],
    ['empty', ''],
    ['no salt and hash', '$argon2id$v=19$m=64,t=1,p=1'],
    ['no hash', `$argon2id$v=19$m=64,t=1,p=1$${salt}`],
    ['a sixth field', `${stored}$extra`],
    ['a hash one character longer', `${stored}A`],
    ['a hash cut short', stored.slice(0, -5)],
    ['an unknown variant', stored.replace('argon2id', 'argon2x')],
    ['version 18', stored.replace('v=19', 'v=18')],
    ['no version field', stored.replace('$v=19', '')],
    ['an unknown parameter', withParams('m=8,t=1,p=1,x=1')],
    ['an unknown parameter past 64 characters', withParams(`m=8,t=1,p=1,x=${'A'.repeat(200)}`)],
    ['a keyid of 49 bytes', withParams(`m=8,t=1,p=1,keyid=${'A'.repeat(65)}`)],
    ['a keyid of 3 bytes', withParams('m=8,t=1,p=1,keyid=AAAA')],
    ['m repeated past 127 bytes', withParams(`m=8,t=1,p=1${',m=8'.repeat(30)}`)],
    ['m repeated, the last another', withParams('m=8,t=1,p=1,m=16')],
    ['data twice', withParams('m=8,t=1,p=1,data=AAAA,data=AAAA')],
    ['a leading zero', withParams('m=08,t=1,p=1')],
    ['a salt of 3 bytes', `$argon2id$v=19$m=8,t=1,p=1$c2Fs$${digest}`],
    ['no passes', withParams('m=8,t=0,p=1')],
    ['a hash of 2 bytes', `$argon2id$v=19$m=8,t=1,p=1$${salt}$AAA`],
    ['a salt with "="', `$argon2id$v=19$m=8,t=1,p=1$${salt}=$${digest}`],
    ['a 1024-byte hash', argonite.hashSync('pw', { ...cheap, salt: SALT, outputLen: 1024 })],
    ['associated data', argonite.hashSync('pw', { ...cheap, salt: SALT, associatedData: Buffer.from('x') })],
  ];
  test('the same resolutions, and rejections of the same class', { skip: skipWithoutPeer }, async () => {
    for (const [name, phc] of digests) {
      for (const password of ['pw', 'px']) {
        assert.deepEqual(await outcome(() => compat.verify(phc, password)),
          await outcome(() => peer.verify(phc, password)), `${name}, ${password}`);
      }
    }
    for (const [name, args] of [['a number as password', [stored, 12345]], ['bytes as digest', [Buffer.from(stored), 'pw']],
      ['the right secret', [argonite.hashSync('pw', { ...cheap, secret: Buffer.from('k') }), 'pw', { secret: Buffer.from('k') }]],
      ['no secret', [argonite.hashSync('pw', { ...cheap, secret: Buffer.from('k') }), 'pw']]]) {
      assert.deepEqual(await outcome(() => compat.verify(...args)), await outcome(() => peer.verify(...args)), name);
    }
  });

  test('each side verifies the other\'s strings', { skip: skipWithoutPeer }, async () => {
    for (const options of [cheap, { ...cheap, type: compat.argon2i, hashLength: 9 }, { ...cheap, associatedData: Buffer.from('d') }]) {
      const ours = await compat.hash('pässwörd', options);
      const theirs = await peer.hash('pässwörd', options);
      for (const phc of [ours, theirs]) {
        assert.equal(await compat.verify(phc, 'pässwörd'), true, phc);
        assert.equal(await peer.verify(phc, 'pässwörd'), true, phc);
        assert.equal(await compat.verify(phc, 'passwörd'), false, phc);
      }
    }
  });

  test('memory no machine has is an Error, as npm argon2 gives', async () => {
    // npm argon2 rejects with an Error too ("Memory allocation error"), once malloc has refused it
    // 4 TiB; not asked here, as a sanitizer reports that request.
    for (const password of ['pw', 'px']) {
      assert.deepEqual(await outcome(() => compat.verify(withParams('m=4294967295,t=1,p=1'), password)), { throws: 'Error' });
    }
  });

  test('a bcrypt string is no match, a string that is no PHC string a TypeError', async () => {
    assert.equal(await compat.verify('$2b$10$abc', 'pw'), false);
    for (const phc of ['plain', '', '$argon2id$v=19$m=64,t=1,p=1']) {
      await assert.rejects(compat.verify(phc, 'pw'), TypeError, phc);
    }
  });
});

describe('needsRehash', () => {
  const made = (options) => argonite.hashSync('pw', { salt: SALT, ...options });
  const cases = [
    ['its defaults', made({ memoryCost: 65536, timeCost: 3, parallelism: 4 }), undefined],
    ['argonite\'s defaults against its defaults', made({}), undefined],
    ['the same costs', made(cheap), cheap],
    ['more memory', made({ ...cheap, memoryCost: 16 }), cheap],
    ['fewer passes', made(cheap), { ...cheap, timeCost: 2 }],
    ['other lanes', made({ memoryCost: 16, timeCost: 1, parallelism: 2 }), cheap],
    ['version 16 against 0x13', made({ ...cheap, version: argonite.Version.V0x10 }), cheap],
    ['version 19 against 0x10', made(cheap), { ...cheap, version: 0x10 }],
    ['another variant, the same costs', made({ ...cheap, algorithm: argonite.Algorithm.Argon2i }), cheap],
    ['a longer hash, the same costs', made({ ...cheap, outputLen: 64 }), cheap],
    ['no salt and hash', '$argon2id$v=19$m=64,t=1,p=1', { memoryCost: 64, timeCost: 1, parallelism: 1 }],
  ];
  test('the same answers, any difference flagged', { skip: skipWithoutPeer }, async () => {
    for (const [name, phc, options] of cases) {
      assert.deepEqual(await outcome(() => compat.needsRehash(phc, options)),
        await outcome(() => peer.needsRehash(phc, options)), name);
    }
    for (const digest of ['plain', '', 5]) {
      assert.deepEqual(await outcome(() => compat.needsRehash(digest)), await outcome(() => peer.needsRehash(digest)), String(digest));
    }
  });

  test('lower costs are a difference too', () => {
    assert.equal(compat.needsRehash(made({ memoryCost: 65536, timeCost: 4, parallelism: 4 }), { memoryCost: 65536, timeCost: 3 }), true);
    assert.equal(compat.needsRehash(made({ memoryCost: 65536, timeCost: 3, parallelism: 4 })), false);
  });
});

test('its exports', () => {
  assert.deepEqual(Object.keys(compat).sort(), ['argon2d', 'argon2i', 'argon2id', 'hash', 'needsRehash', 'verify']);
  assert.deepEqual([compat.argon2d, compat.argon2i, compat.argon2id], [0, 1, 2]);
});
