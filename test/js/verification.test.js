'use strict';
// verify and verifySync: matching, byte passwords both ways with npm argon2, what the stored
// string decides, block memory that cannot be had, strings that do not parse, the options used.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const {
  argonite, FAST, SALT, throwsError, loadPeer, skipWithoutCli, cliEncoded, peerRun, PYTHON, skipWithoutCffi, skipWithoutPhp,
} = require('./helpers');
const limits = require('../../lib/phc-limits');

const { hashSync, verifySync, Algorithm, Version } = argonite;

// Made by the reference tool: `echo -n password | argon2 saltsalt -id -t 1 -k 8 -e`.
const SALT_FIELD = 'c2FsdHNhbHQ';
const HASH_FIELD = 'ePHX6tepXWusf6b6MH9TJ+SVGted3R/FtCkxq/X5UVo';
const BASE = `$argon2id$v=19$m=8,t=1,p=1$${SALT_FIELD}$${HASH_FIELD}`;
const withParams = (params) => `$argon2id$v=19$${params}$${SALT_FIELD}$${HASH_FIELD}`;
// `echo -n password | argon2 saltsalt -id -t 2 -k 19456 -p 1 -e` (the default costs).
const DEFAULTS_HASH = 'aspjTt8Dpt/J9KrhRn/w5gg+4PHyMuTiVNEl03PyDGI';
// `echo -n password | argon2 saltsalt -i -t 1 -k 16 -p 2 -l 16 -v 10 -e`.
const ARGON2I_V10 = '$argon2i$v=16$m=16,t=1,p=2$c2FsdHNhbHQ$uAFNC2Vu4cqA74Hms4KhxA';
// BASE and DEFAULTS_HASH again as version 0x10: `... argon2 saltsalt -id -t 1 -k 8 -v 10 -e`, and
// with `-t 2 -k 19456`.
const HASH_FIELD_V10 = 'jhO1b21S2VsTVfxwNW9w3uIs5recR8IgIoW6optKYDI';
const DEFAULTS_HASH_V10 = '5ToKHHiAVL0NCoQv4iNfmGBzansn95/e2omRWsArzkc';
// `echo -n pässwörd | argon2 somesaltsomesalt -d -t 3 -k 32 -p 4 -l 64 -e`.
const ARGON2D_64 = '$argon2d$v=19$m=32,t=3,p=4$c29tZXNhbHRzb21lc2FsdA$QkiU7H9tv2rC6pXh5IRC' +
  'A3d8CiihnmG7h+x82s8CwWpBFhSElGsoLVWkjOtrpZgcBz7o9et/ny04MdlbwLUEHA';

const PREFIX = 'Invalid hashed password: ';

describe('matching', () => {
  test('strings of the reference tool verify true with their password only', () => {
    const cases = [[BASE, 'password'], [ARGON2I_V10, 'password'], [ARGON2D_64, 'pässwörd'],
      [`$argon2id$v=19$m=19456,t=2,p=1$${SALT_FIELD}$${DEFAULTS_HASH}`, 'password']];
    for (const [stored, password] of cases) {
      assert.equal(verifySync(stored, password), true, stored);
      for (const other of ['Password', `${password} `, password.slice(0, -1), '']) {
        assert.equal(verifySync(stored, other), false, `${stored} with ${other}`);
      }
    }
  });

  test('strings written by hashSync verify true with their password only', () => {
    const cases = [
      {}, { algorithm: Algorithm.Argon2d }, { algorithm: Algorithm.Argon2i, version: Version.V0x10 },
      { outputLen: 10 }, { outputLen: 64 }, { memoryCost: 32, parallelism: 4 },
      { salt: Buffer.alloc(48, 1) },
    ];
    for (const options of cases) {
      const stored = hashSync('correct horse', { ...FAST, ...options });
      assert.equal(verifySync(stored, 'correct horse'), true, stored);
      assert.equal(verifySync(stored, 'correct horsf'), false, stored);
    }
  });

  test('the default settings round-trip', () => {
    const stored = hashSync('password');
    assert.equal(verifySync(stored, 'password'), true);
    assert.equal(verifySync(stored, 'passwore'), false);
  });

  test('an empty password verifies against a string made for it', () => {
    const stored = hashSync('', { ...FAST, salt: SALT });
    assert.equal(verifySync(stored, ''), true);
    assert.equal(verifySync(stored, new Uint8Array(0)), true);
    assert.equal(verifySync(stored, ' '), false);
  });

  test('a string made with a secret verifies only with the same secret', () => {
    const secret = Buffer.from('server-side pepper');
    const stored = hashSync('password', { ...FAST, secret });
    assert.equal(verifySync(stored, 'password', { secret }), true);
    assert.equal(verifySync(stored, 'password', { secret: new Uint8Array(secret) }), true);
    for (const options of [undefined, {}, { secret: Buffer.alloc(0) },
      { secret: Buffer.from('server-side peppes') }]) {
      assert.equal(verifySync(stored, 'password', options), false);
    }
    assert.equal(verifySync(BASE, 'password', { secret: Buffer.alloc(0) }), true);
    assert.equal(verifySync(BASE, 'password', { secret: Buffer.from('x') }), false);
  });

  test('the hashed value as a Uint8Array gives the same answers as the string', () => {
    for (const stored of [BASE, ARGON2I_V10]) {
      for (const form of [Buffer.from(stored), new Uint8Array(Buffer.from(stored))]) {
        assert.equal(verifySync(form, 'password'), true);
        assert.equal(verifySync(form, 'wrong'), false);
      }
    }
    throwsError(() => verifySync(Buffer.from(''), 'password'), 'InvalidArg',
      `${PREFIX}password hash string missing field`);
  });
});

describe('passwords of bytes, both ways with npm argon2', () => {
  const { peer, skipWithoutPeer } = loadPeer();
  const random = require('node:crypto').randomBytes;
  // 'café' in latin1 (its é a lone 0xe9), and random bytes, which are almost never UTF-8.
  const passwords = [['latin1', Buffer.from('café', 'latin1')],
    ...Array.from({ length: 4 }, (_, i) => [`random ${i}`, random(8 + i * 13)])];
  const cheap = { memoryCost: 8, timeCost: 1, parallelism: 1 };

  test('its hashes verify here, in both forms', { skip: skipWithoutPeer }, async () => {
    for (const [name, password] of passwords) {
      const stored = await peer.hash(password, cheap);
      const other = Buffer.concat([password, Buffer.from([0x80])]);
      assert.equal(verifySync(stored, password), true, name);
      assert.equal(await argonite.verify(stored, new Uint8Array(password)), true, name);
      assert.equal(verifySync(stored, other), false, name);
      assert.equal(await argonite.verify(stored, other), false, name);
    }
  });

  test('hashes made here verify there', { skip: skipWithoutPeer }, async () => {
    for (const [name, password] of passwords) {
      for (const stored of [hashSync(password, FAST), await argonite.hash(password, FAST)]) {
        assert.equal(await peer.verify(stored, password), true, name);
        assert.equal(await peer.verify(stored, Buffer.concat([password, Buffer.from([0x80])])),
          false, name);
      }
    }
  });
});

describe('salts, tags and associated data of the lengths peers write', () => {
  const { peer, skipWithoutPeer } = loadPeer();
  const bytes = (n, seed) => Buffer.from(Array.from({ length: n }, (_, i) => (i * 31 + seed) & 0xff));
  // [name, npm argon2's options, argonite's options for the same hash]
  const cases = [
    ...[4, 9, 65, 128, limits.maxHashBytes].map((n) => [`a tag of ${n} bytes`, { hashLength: n }, { outputLen: n }]),
    ...[49, 64, limits.maxSaltBytes].map((n) => [`a salt of ${n} bytes`, { salt: bytes(n, 1) }, { salt: bytes(n, 1) }]),
    ...[1, 32, 33, 49, 200, limits.maxDataBytes].map((n) => [`associated data of ${n} bytes`,
      { associatedData: bytes(n, 2) }, { associatedData: bytes(n, 2) }]),
    ['all three at the bound', { hashLength: limits.maxHashBytes, salt: bytes(limits.maxSaltBytes, 3),
      associatedData: bytes(limits.maxDataBytes, 4) }, { outputLen: limits.maxHashBytes,
      salt: bytes(limits.maxSaltBytes, 3), associatedData: bytes(limits.maxDataBytes, 4) }],
  ];
  const cheap = { memoryCost: 8, timeCost: 1, parallelism: 1 };

  test('npm argon2 writes the same strings, and each side verifies the other\'s', { skip: skipWithoutPeer }, async () => {
    for (const [name, theirs, ours] of cases) {
      const stored = await peer.hash('pässwörd', { salt: SALT, ...cheap, ...theirs });
      assert.equal(hashSync('pässwörd', { salt: SALT, ...FAST, ...ours }), stored, name);
      assert.equal(verifySync(stored, 'pässwörd'), true, name);
      assert.equal(await argonite.verify(stored, 'passwörd'), false, name);
      const made = await argonite.hash('pässwörd', { ...FAST, ...ours });
      assert.equal(await peer.verify(made, 'pässwörd'), true, name);
      assert.equal(await peer.verify(made, 'passwörd'), false, name);
    }
  });

  test('the reference command writes the same strings for long tags and salts', { skip: skipWithoutCli }, () => {
    const salt = 'saltsalt';
    for (const [name, settings] of [['a tag of 4 bytes', { outputLen: 4 }], ['a tag of 9 bytes', { outputLen: 9 }],
      ['a tag at the bound', { outputLen: limits.maxHashBytes }], ['a salt of 64 bytes', { salt: 's'.repeat(64) }],
      ['a salt at the bound', { salt: 'S'.repeat(limits.maxSaltBytes) }]]) {
      const options = { ...FAST, salt, ...settings };
      const stored = cliEncoded('password', options);
      assert.equal(hashSync('password', { ...options, salt: Buffer.from(options.salt) }), stored, name);
      assert.equal(verifySync(stored, 'password'), true, name);
      assert.equal(verifySync(stored, 'Password'), false, name);
    }
  });

  // One JSON line per query, one answer per line: [phc, password] gives true, false or the error's
  // text; [hashLength, saltLength, password] gives argon2-cffi's string for them.
  const CFFI = `
import json, sys
from argon2 import PasswordHasher, exceptions
for line in sys.stdin:
    q = json.loads(line)
    if len(q) == 3:
        print(json.dumps(PasswordHasher(time_cost=1, memory_cost=8, parallelism=1, hash_len=q[0], salt_len=q[1]).hash(q[2])))
        continue
    try:
        print(json.dumps(PasswordHasher().verify(q[0], q[1])))
    except exceptions.VerifyMismatchError:
        print(json.dumps(False))
    except Exception as e:
        print(json.dumps(str(e)))
`;
  const PHP = `
while (($line = fgets(STDIN)) !== false) {
  [$phc, $password] = json_decode($line, true);
  echo json_encode(password_verify($password, $phc)), "\\n";
}`;
  const ask = (command, args, queries) => {
    const run = peerRun(command, args, { input: queries.map((q) => JSON.stringify(q)).join('\n'), encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    return run.stdout.trim().split('\n').map((line) => JSON.parse(line));
  };
  // Written here, each with the right and a wrong password; and one with data=, which these
  // peers do not read.
  const written = cases.filter(([, theirs]) => !theirs.associatedData)
    .map(([name, , ours]) => [name, hashSync('pässwörd', { ...FAST, ...ours })]);
  const withData = hashSync('pässwörd', { ...FAST, associatedData: bytes(8, 1) });
  const asked = (list) => list.flatMap(([, phc]) => [[phc, 'pässwörd'], [phc, 'passwörd']]);
  const expected = written.flatMap(() => [true, false]);

  test('argon2-cffi verifies these strings, and writes strings that verify here', { skip: skipWithoutCffi }, () => {
    assert.deepEqual(ask(PYTHON, ['-c', CFFI], asked(written)), expected, written.map(([name]) => name).join(', '));
    const [refused] = ask(PYTHON, ['-c', CFFI], [[withData, 'pässwörd']]);
    assert.match(refused, /Decoding failed/);
    const lengths = [[4, 16], [9, 16], [128, 16], [limits.maxHashBytes, 16], [32, 64], [32, limits.maxSaltBytes]];
    const theirs = ask(PYTHON, ['-c', CFFI], lengths.map(([hash, salt]) => [hash, salt, 'pässwörd']));
    theirs.forEach((phc, i) => {
      assert.equal(verifySync(phc, 'pässwörd'), true, `${lengths[i]}: ${phc.slice(0, 60)}`);
      assert.equal(verifySync(phc, 'passwörd'), false, `${lengths[i]}`);
    });
  });

  test('PHP\'s password_verify verifies these strings', { skip: skipWithoutPhp }, () => {
    assert.deepEqual(ask('php', ['-r', PHP], asked(written)), expected, written.map(([name]) => name).join(', '));
    assert.deepEqual(ask('php', ['-r', PHP], [[withData, 'pässwörd']]), [false]);
  });

  test('associated data is read from the string, the option is not used by verify', () => {
    const data = bytes(300, 5);
    const stored = hashSync('pw', { ...FAST, associatedData: data });
    const data64 = data.toString('base64').replace(/=+$/, '');
    assert.ok(stored.startsWith(`$argon2id$v=19$m=8,t=1,p=1,data=${data64}$`), stored);
    assert.equal(verifySync(stored, 'pw'), true);
    assert.equal(verifySync(stored, 'pw', { associatedData: bytes(300, 6) }), true);
    assert.equal(verifySync(stored.replace(/,data=[^$]+/, ''), 'pw'), false);
    // No data and empty data are the same hash, and write no data field.
    const plain = hashSync('pw', { ...FAST, salt: SALT });
    assert.equal(hashSync('pw', { ...FAST, salt: SALT, associatedData: new Uint8Array(0) }), plain);
    assert.doesNotMatch(plain, /data=/);
  });
});

describe('what the stored string says', () => {
  test('well-formed strings that cannot match give false, never an error', () => {
    const cases = [
      ['unknown identifier', BASE.replace('argon2id', 'argon2x')],
      ['identifier with a suffix', BASE.replace('argon2id', 'argon2ida')],
      ['identifier of another variant', BASE.replace('argon2id', 'argon2i')],
      ['version 18', BASE.replace('v=19', 'v=18')],
      ['version 0', BASE.replace('v=19', 'v=0')],
      ['version 16 for a v19 hash', BASE.replace('v=19', 'v=16')],
      ['unknown parameter', withParams('m=8,t=1,p=1,x=1')],
      ['m of 7', withParams('m=7,t=1,p=1')],
      ['m below 8p', withParams('m=8,t=1,p=2')],
      ['t of 0', withParams('m=8,t=0,p=1')],
      ['p of 0', withParams('m=8,t=1,p=0')],
      ['p above 16777215', withParams('m=134217728,t=1,p=16777216')],
      ['m with a leading zero', withParams('m=08,t=1,p=1')],
      ['m not decimal', withParams('m=eight,t=1,p=1')],
      ['m above 32 bits', withParams('m=4294967304,t=1,p=1')],
      ['m empty', withParams('m=,t=1,p=1')],
      ['another m', withParams('m=16,t=1,p=1')],
      ['keyid of 9 bytes', withParams('m=8,t=1,p=1,keyid=AAAAAAAAAAAA')],
      ['keyid not B64', withParams('m=8,t=1,p=1,keyid=A')],
      ['data of 33 bytes the hash was not made with', withParams(`m=8,t=1,p=1,data=${'A'.repeat(44)}`)],
      ['data not canonical B64', withParams('m=8,t=1,p=1,data=AB')],
      ['identifier only', '$argon2id'],
      ['identifier and version only', '$argon2id$v=19'],
      ['no salt or hash', '$argon2id$v=19$m=8,t=1,p=1'],
      ['no hash', `$argon2id$v=19$m=8,t=1,p=1$${SALT_FIELD}`],
      ['salt with -', BASE.replace(SALT_FIELD, 'c2Fsd-NhbHQ')],
      ['salt with .', BASE.replace(SALT_FIELD, 'c2Fsd.NhbHQ')],
      ['salt of 6 bytes', BASE.replace(SALT_FIELD, 'c2FsdHNh')],
      ['salt of 9 bytes', BASE.replace(SALT_FIELD, 'c2FsdHNhbHQA')],
      ['first hash byte changed', BASE.replace(HASH_FIELD, `f${HASH_FIELD.slice(1)}`)],
      ['hash cut to 12 bytes', BASE.replace(HASH_FIELD, HASH_FIELD.slice(0, 16))],
    ];
    for (const [name, stored] of cases) {
      assert.equal(verifySync(stored, 'password'), false, `${name}: ${stored}`);
    }
  });

  test('missing fields take the defaults, and the last of repeated parameters wins', () => {
    const cases = [
      ['no version means 16', `$argon2id$m=8,t=1,p=1$${SALT_FIELD}$${HASH_FIELD_V10}`],
      ['parameters in another order', withParams('p=1,t=1,m=8')],
      ['m given twice', withParams('m=16,t=1,p=1,m=8')],
      ['keyid of 8 bytes', withParams('m=8,t=1,p=1,keyid=AAECAwQFBgc')],
      ['empty keyid', withParams('keyid=,m=8,t=1,p=1')],
      ['no parameter string: m=19456,t=2,p=1', `$argon2id$v=19$${SALT_FIELD}$${DEFAULTS_HASH}`],
      ['no version nor parameters', `$argon2id$${SALT_FIELD}$${DEFAULTS_HASH_V10}`],
      ['only t given', `$argon2id$v=19$t=2$${SALT_FIELD}$${DEFAULTS_HASH}`],
      ['a parameter string of 127 bytes', withParams(`m=8,t=1,p=1${',m=8'.repeat(29)}`)],
    ];
    for (const [name, stored] of cases) {
      assert.equal(verifySync(stored, 'password'), true, `${name}: ${stored}`);
    }
    assert.equal(verifySync(withParams('m=8,t=1,p=1,m=16'), 'password'), false);
  });

  test('a string without a version is version 16, as its writers meant it', () => {
    // The reference implementation's own known answers, from before and after version 19.
    const cases = [
      ['$argon2i$m=65536,t=2,p=1$c29tZXNhbHQ$9sTbSlTio3Biev89thdrlKKiCaYsjjYVJxGAL3swxpQ', true],
      ['$argon2i$v=16$m=65536,t=2,p=1$c29tZXNhbHQ$9sTbSlTio3Biev89thdrlKKiCaYsjjYVJxGAL3swxpQ', true],
      ['$argon2i$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$wWKIMhR9lyDFvRz9YTZweHKfbftvj+qf+YFY4NeBbtA', true],
      // A version 19 hash with its version taken away no longer matches.
      ['$argon2i$m=65536,t=2,p=1$c29tZXNhbHQ$wWKIMhR9lyDFvRz9YTZweHKfbftvj+qf+YFY4NeBbtA', false],
      [`$argon2id$m=8,t=1,p=1$${SALT_FIELD}$${HASH_FIELD}`, false],
    ];
    for (const [stored, expected] of cases) {
      assert.equal(verifySync(stored, 'password'), expected, stored);
    }
  });

  test('associated data enters the computation, a key identifier does not', () => {
    assert.equal(verifySync(withParams('m=8,t=1,p=1,keyid=a2V5aWQ'), 'password'), true);
    for (const data of ['AAAA', 'ZGF0YQ', 'A'.repeat(43)]) {
      assert.equal(verifySync(withParams(`m=8,t=1,p=1,data=${data}`), 'password'), false, data);
    }
    // An empty data value is no associated data.
    assert.equal(verifySync(withParams('m=8,t=1,p=1,data='), 'password'), true);
  });
});

describe('block memory that cannot be had', () => {
  const tooLarge = { code: 'GenericFailure', message: 'memory cost is too large' };
  // 4 TiB of blocks: beyond any machine's memory and a 32-bit or wasm32 address space.
  const planted = withParams('m=4294967295,t=1,p=1');

  test('is an error in both forms, as hashRaw and hash give it, never a wrong password', async () => {
    const raw = throwsError(() => argonite.hashRawSync('password',
      { memoryCost: 4294967295, timeCost: 1, salt: SALT }), tooLarge.code, tooLarge.message);
    throwsError(() => verifySync(planted, 'password'), raw.code, raw.message);
    await assert.rejects(argonite.verify(planted, 'password'), tooLarge);
    // hash says it too, not the PHC layer's "value to long".
    throwsError(() => hashSync('password', { memoryCost: 4294967295, timeCost: 1, salt: SALT }),
      raw.code, raw.message);
    await assert.rejects(argonite.hash('password', { memoryCost: 4294967295, timeCost: 1 }), tooLarge);
    // Memory is judged after everything that makes a string unable to match.
    for (const stored of [planted.replace('argon2id', 'argon2x'), planted.replace('v=19', 'v=18'),
      withParams('m=4294967295,t=1,p=1,x=1'), planted.replace(SALT_FIELD, 'c2FsdHNh')]) {
      assert.equal(verifySync(stored, 'password'), false, stored);
      assert.equal(await argonite.verify(stored, 'password'), false, stored);
    }
  });
});

describe('stored strings that do not parse', () => {
  const cases = [
    ['', 'password hash string missing field'],
    [BASE.slice(1), 'password hash string missing field'],
    ['$', 'invalid parameter name'],
    [BASE.replace('argon2id', 'ARGON2ID'), 'invalid parameter name'],
    [BASE.replace('argon2id', 'a'.repeat(33)), 'invalid parameter name'],
    [BASE.replace('v=19', 'v='), 'invalid parameter value: value malformed'],
    [BASE.replace('v=19', 'v=019'), 'invalid parameter value: value format is invalid'],
    [BASE.replace('v=19', 'v=4294967296'), 'invalid parameter value: value format is invalid'],
    [BASE.replace('v=19', 'v=1a'), "invalid parameter value: contains invalid character: 'a'"],
    [withParams('m=8,,t=1'), 'invalid parameter name'],
    [withParams('m=8,t,p=1'), 'invalid parameter value: value malformed'],
    [withParams('m=8=9,t=1'), 'invalid parameter value: value malformed'],
    // Only the data pair is longer than 64 characters, and outside the 127 bytes of the others.
    [withParams(`m=8,t=1,p=1${',m=8'.repeat(29)},m=08`), 'maximum number of parameters reached'],
    [withParams(`m=8,t=1,p=1${',m=8'.repeat(29)},m=08,data=AAAA`), 'maximum number of parameters reached'],
    [withParams(`m=8,t=1,p=1${`,data=${'A'.repeat(limits.maxValueChars)}`.repeat(2)}`), 'maximum number of parameters reached'],
    [withParams(`m=8,t=1,p=1,data=${'A'.repeat(limits.maxValueChars + 1)}`),
      'invalid parameter value: value to long'],
    [withParams(`m=8,t=1,p=1,keyid=${'A'.repeat(65)}`), 'invalid parameter value: value to long'],
    [withParams(`m=8,t=1,p=1,x=${'A'.repeat(65)}`), 'invalid parameter value: value to long'],
    [BASE.replace('v=19', `v=${'1'.repeat(65)}`), 'invalid parameter value: value to long'],
    [BASE.replace(SALT_FIELD, 'abc'), 'salt invalid: value to short'],
    [BASE.replace(SALT_FIELD, 'a'.repeat(limits.maxSaltChars + 1)), 'salt invalid: value to long'],
    [`${BASE}=`, 'invalid Base64 encoding'],
    [BASE.replace(HASH_FIELD, 'A'.repeat(Math.ceil((4 * limits.maxHashBytes) / 3) + 1)),
      `output size too long, expected at most ${limits.maxHashBytes} bytes`],
    [BASE.replace(HASH_FIELD, HASH_FIELD.slice(0, 4)), 'output size too short, expected at least 4 bytes'],
    [`$argon2id$v=19$m=8,t=1,p=1$${SALT_FIELD}$`, 'output size too short, expected at least 4 bytes'],
    [`${BASE}$${HASH_FIELD}`, 'password hash string contains trailing characters'],
  ];

  test('each fails with InvalidArg and the prefixed PHC text', () => {
    for (const [stored, text] of cases) {
      throwsError(() => verifySync(stored, 'password'), 'InvalidArg', `${PREFIX}${text}`);
    }
  });

  test('the parse error wins over invalid options', () => {
    for (const options of [{ timeCost: 0 }, { memoryCost: 7 }, { outputLen: 3 },
      { parallelism: 0 }]) {
      throwsError(() => verifySync('', 'password', options), 'InvalidArg',
        `${PREFIX}password hash string missing field`);
      throwsError(() => verifySync(`${BASE}$x`, 'password', options), 'InvalidArg',
        `${PREFIX}password hash string contains trailing characters`);
    }
  });
});

describe('options of verifySync', () => {
  test('algorithm, version, salt and output length change nothing', () => {
    const options = { algorithm: Algorithm.Argon2id, version: Version.V0x13, outputLen: 64,
      salt: Buffer.from('some other salt'), memoryCost: 1 << 20, timeCost: 50, parallelism: 8 };
    assert.equal(verifySync(ARGON2I_V10, 'password', options), true);
    assert.equal(verifySync(ARGON2I_V10, 'password', { ...options, outputLen: 4 }), true);
    assert.equal(verifySync(ARGON2I_V10, 'wrong', options), false);
    assert.equal(verifySync(BASE, 'password', { algorithm: Algorithm.Argon2d,
      version: Version.V0x10 }), true);
  });

  test('invalid cost options throw even for the right password', () => {
    const cases = [
      [{ timeCost: 0 }, 'time cost is too small'],
      [{ memoryCost: 7 }, 'memory cost is too small'],
      [{ memoryCost: 15, parallelism: 2 }, 'memory cost is too small'],
      [{ outputLen: 3 }, 'output is too short'],
      [{ parallelism: 0 }, 'not enough threads'],
      [{ memoryCost: 134217728, parallelism: 16777216 }, 'too many threads'],
    ];
    for (const [options, message] of cases) {
      throwsError(() => verifySync(BASE, 'password', options), 'InvalidArg', message);
      throwsError(() => verifySync(BASE, 'wrong', options), 'InvalidArg', message);
    }
  });
});
