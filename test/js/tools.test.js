'use strict';
// argonite/tools against the engine itself: what inspect accepts is what verify can use, the
// cost caps read the costs exactly as the engine does, rehash advice, calibration.
const test = require('node:test');
const assert = require('node:assert/strict');
const { argonite, FAST, SALT, b64, loadPeer, peerRun, PYTHON, skipWithoutCffi, skipWithoutPhp } = require('./helpers');
const { performance } = require('node:perf_hooks');
const { Worker } = require('node:worker_threads');
const tools = require('argonite/tools');
const limits = require('../../lib/phc-limits');

const { inspect, needsRehash, rehashReasons, rehashOptions, checkLimits, verifyWithLimits, calibrate } = tools;

const { hashSync, verifySync, Algorithm, Version } = argonite;
const base = hashSync('pw', { ...FAST, salt: SALT });
const [, , , , salt, digest] = base.split('$');
const withParams = (params) => `$argon2id$v=19$${params}$${salt}$${digest}`;
const legacy = hashSync('pw', { memoryCost: 16, timeCost: 1, parallelism: 2, outputLen: 10,
  algorithm: Algorithm.Argon2i, version: Version.V0x10, salt: SALT.subarray(0, 8) });
const defaults = hashSync('pw', { salt: SALT });

const INFO = { id: 'argon2id', algorithm: 2, version: 1, versionNumber: 19, memoryCost: 8,
  timeCost: 1, parallelism: 1, saltLength: 16, hashLength: 32 };

// The reference implementation's own answers for "password", salt "somesalt", m=65536, t=2, p=1:
// written without a version field before version 0x13 existed, and with v=19.
const REFERENCE_V16 = '$argon2i$m=65536,t=2,p=1$c29tZXNhbHQ$9sTbSlTio3Biev89thdrlKKiCaYsjjYVJxGAL3swxpQ';
const REFERENCE_V19 = '$argon2i$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$wWKIMhR9lyDFvRz9YTZweHKfbftvj+qf+YFY4NeBbtA';
const REFERENCE_INFO = { id: 'argon2i', algorithm: 1, memoryCost: 65536, timeCost: 2, parallelism: 1,
  saltLength: 8, hashLength: 32 };

test('inspect reads what verify uses', async (t) => {
  const v16 = hashSync('pw', { ...FAST, version: Version.V0x10, salt: SALT });
  const readable = [
    ['a string as written', base, INFO],
    ['the same as bytes', Buffer.from(base), INFO],
    ['the last of two m', withParams('m=4096,m=8,t=1,p=1'), INFO],
    ['the last of two t and of two p', withParams('m=8,t=9,p=4,t=1,p=1'), INFO],
    ['no parameter string: the defaults', defaults.replace('$m=19456,t=2,p=1', ''),
      { ...INFO, memoryCost: 19456, timeCost: 2 }],
    // The stored hash was made with t=1, so verify computes t=2 and answers false.
    ['only m given: t and p are the defaults', withParams('m=8'), { ...INFO, timeCost: 2 }, 'pw', false],
    ['argon2i, version 16, two lanes, short salt and hash', legacy, { id: 'argon2i', algorithm: 1,
      version: 0, versionNumber: 16, memoryCost: 16, timeCost: 1, parallelism: 2, saltLength: 8, hashLength: 10 }],
    ['v=19 of the reference', REFERENCE_V19, { ...REFERENCE_INFO, version: 1, versionNumber: 19 }, 'password'],
  ];
  for (const [name, phc, info, password = 'pw', verifies = true] of readable) {
    await t.test(name, () => {
      assert.deepEqual(inspect(phc), info);
      assert.equal(verifySync(phc, password), verifies);
    });
  }

  // Without a version field a string is version 16, as libargon2 wrote it before 0x13.
  await t.test('no version field: version 16', () => {
    assert.deepEqual(inspect(REFERENCE_V16), { ...REFERENCE_INFO, version: 0, versionNumber: 16 });
    assert.deepEqual(inspect(v16.replace('$v=16', '')), { ...INFO, version: 0, versionNumber: 16 });
  });
  await t.test('no version field: verify agrees', () => {
    assert.equal(verifySync(REFERENCE_V16, 'password'), true);
    assert.equal(verifySync(v16.replace('$v=16', ''), 'pw'), true);
    assert.equal(verifySync(base.replace('$v=19', ''), 'pw'), false);
  });

  // Strings the engine parses but can never verify: inspect refuses them too.
  const unusable = [
    ['an unknown identifier', base.replace('argon2id', 'argon2x')],
    ['version 18', base.replace('v=19', 'v=18')],
    ['an unknown parameter', withParams('m=8,t=1,p=1,x=1')],
    ['m below 8', withParams('m=7,t=1,p=1')],
    ['m below 8 only in the last of two', withParams('m=8,t=1,p=1,m=7')],
    ['no lanes', withParams('m=8,t=1,p=0')],
    ['a bad decimal', withParams('m=08,t=1,p=1')],
    ['a decimal above 32 bits', withParams('m=4294967296,t=1,p=1')],
    ['a salt of 6 bytes', base.replace(salt, 'c2FsdHNh')],
    ['a salt the parser allows but B64 does not', base.replace(salt, `${salt.slice(0, -1)}.`)],
    ['no hash', base.slice(0, base.lastIndexOf('$'))],
  ];
  for (const [name, phc] of unusable) {
    await t.test(`refuses ${name}`, () => {
      assert.equal(verifySync(phc, 'pw'), false);
      assert.throws(() => inspect(phc), { code: 'InvalidArg', message: /^Invalid hashed password: / });
    });
  }

  for (const phc of ['', 'argon2id', base.replace('argon2id', 'ARGON2ID'), `${base}$extra`]) {
    await t.test(`refuses ${JSON.stringify(phc.slice(0, 12))}... that does not parse`, () => {
      assert.throws(() => verifySync(phc, 'pw'), { code: 'InvalidArg' });
      assert.throws(() => inspect(phc), { code: 'InvalidArg' });
    });
  }
});

// Peers' answers for the same stored string and policy, as oracles where the stored hash is
// weaker (they advise a rehash on any difference). Each compares only some fields: argon2-cffi
// all of them, PHP the algorithm (argon2i and argon2id) and the costs, npm argon2 the version
// and the costs.
const PEER_FIELDS = {
  'argon2-cffi': ['algorithm', 'version', 'memoryCost', 'timeCost', 'parallelism', 'hash', 'salt'],
  php: ['algorithm', 'memoryCost', 'timeCost', 'parallelism'],
  'npm argon2': ['version', 'memoryCost', 'timeCost', 'parallelism'],
};
const { peer: npmArgon2, skipWithoutPeer } = loadPeer();
const PEER_SKIP = { 'argon2-cffi': skipWithoutCffi, php: skipWithoutPhp, 'npm argon2': skipWithoutPeer };
const CFFI = `
import json, sys
from argon2 import PasswordHasher, Type
for line in sys.stdin:
    h, p = json.loads(line)
    ph = PasswordHasher(time_cost=p['t'], memory_cost=p['m'], parallelism=p['p'], hash_len=p['l'],
                        salt_len=p['s'], type=[Type.D, Type.I, Type.ID][p['a']])
    print(json.dumps(ph.check_needs_rehash(h)))
`;
const PHP_SCRIPT = `
while (($line = fgets(STDIN)) !== false) {
  [$h, $p] = json_decode($line, true);
  $algo = $p['a'] === 1 ? PASSWORD_ARGON2I : PASSWORD_ARGON2ID;
  echo json_encode(password_needs_rehash($h, $algo, ['memory_cost' => $p['m'], 'time_cost' => $p['t'], 'threads' => $p['p']])), "\\n";
}`;
// The peers' answers for [hash, policy] pairs, in order.
function peerAnswers(peer, queries) {
  const settings = queries.map(([phc, policy = {}]) => [phc, {
    a: policy.algorithm ?? 2, m: policy.memoryCost ?? 19456, t: policy.timeCost ?? 2,
    p: policy.parallelism ?? Number(/p=(\d+)/.exec(phc)[1]), l: policy.outputLen ?? 32, s: policy.saltLength ?? 16,
    v: [16, 19][policy.version ?? 1],
  }]);
  if (peer === 'npm argon2') {
    return settings.map(([phc, p]) => npmArgon2.needsRehash(phc, { memoryCost: p.m, timeCost: p.t, parallelism: p.p, version: p.v }));
  }
  const [command, args] = peer === 'php' ? ['php', ['-r', PHP_SCRIPT]] : [PYTHON, ['-c', CFFI]];
  const run = peerRun(command, args, { input: settings.map((q) => JSON.stringify(q)).join('\n'), encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return run.stdout.trim().split('\n').map((line) => JSON.parse(line));
}

// A stored string with these settings; its hash bytes matter to no rehash advice.
function synthetic({ algorithm = 2, version = 1, memoryCost = 19456, timeCost = 2, parallelism = 1,
  saltLength = 16, hashLength = 32 }) {
  const v = version === null ? '' : `$v=${[16, 19][version]}`;
  return `$${['argon2d', 'argon2i', 'argon2id'][algorithm]}${v}$m=${memoryCost},t=${timeCost},p=${parallelism}` +
    `$${b64(Buffer.alloc(saltLength, 0x73))}$${b64(Buffer.alloc(hashLength, 0x68))}`;
}

test('rehash advice', async (t) => {
  const stored = (options) => hashSync('pw', { salt: SALT, ...options });
  // What the reference command writes by default (echo -n pw | argon2 somesaltsomesalt -e).
  const referenceDefault = stored({ algorithm: Algorithm.Argon2i, memoryCost: 4096, timeCost: 3,
    salt: Buffer.from('somesaltsomesalt') });
  const npmDefaults = synthetic({ memoryCost: 65536, timeCost: 3, parallelism: 4 });
  const ours = stored({});
  const ARGONITE = { memoryCost: 19456, timeCost: 2, parallelism: 1 };
  const NPM = { memoryCost: 65536, timeCost: 3, parallelism: 4 };
  const LEGACY_POLICY = { memoryCost: 16, timeCost: 1, algorithm: 1, version: 0, outputLen: 10, saltLength: 8 };
  const cases = [
    ['the reference command\'s default output', referenceDefault, undefined,
      ['algorithm argon2i, wanted argon2id', 'memoryCost 4096, wanted at least 19456']],
    ['the same with version 16', referenceDefault.replace('v=19', 'v=16'), undefined,
      ['algorithm argon2i, wanted argon2id', 'version 16, wanted 19', 'memoryCost 4096, wanted at least 19456']],
    ['argon2d with more passes than the policy', synthetic({ algorithm: 0, timeCost: 3 }), undefined,
      ['algorithm argon2d, wanted argon2id']],
    ['npm argon2 defaults against the default policy', npmDefaults, undefined, []],
    ['npm argon2 defaults against argonite defaults named', npmDefaults, ARGONITE, ['parallelism 4, wanted 1']],
    ['argonite defaults against npm argon2 defaults', ours, NPM,
      ['memoryCost 19456, wanted at least 65536', 'timeCost 2, wanted at least 3', 'parallelism 1, wanted 4']],
    ['argonite defaults against the default policy', ours, {}, []],
    ['less memory and fewer passes', base, {}, ['memoryCost 8, wanted at least 19456', 'timeCost 1, wanted at least 2']],
    ['a policy it meets', base, { memoryCost: 8, timeCost: 1 }, []],
    ['more memory but fewer passes', synthetic({ memoryCost: 65536, timeCost: 1 }), {}, ['timeCost 1, wanted at least 2']],
    ['more passes but less memory', synthetic({ memoryCost: 8192, timeCost: 4 }), {}, ['memoryCost 8192, wanted at least 19456']],
    ['another variant with more memory and passes', synthetic({ ...NPM, algorithm: 1 }), {}, ['algorithm argon2i, wanted argon2id']],
    ['version 19 against a policy of 16', base, { ...FAST, version: Version.V0x10 }, []],
    ['a longer hash, but too few passes', synthetic({ ...FAST, hashLength: 64 }), { memoryCost: 8, timeCost: 2 },
      ['timeCost 1, wanted at least 2']],
    ['a longer salt, but too little memory', synthetic({ ...FAST, saltLength: 32 }), { memoryCost: 16, timeCost: 1 },
      ['memoryCost 8, wanted at least 16']],
    ['a shorter hash and salt', synthetic({ ...FAST, hashLength: 16, saltLength: 8 }), FAST,
      ['hash of 16 bytes, wanted at least 32', 'salt of 8 bytes, wanted at least 16']],
    ['lanes alone, not named', legacy, LEGACY_POLICY, []],
    ['lanes named and different', legacy, { ...LEGACY_POLICY, parallelism: 1 }, ['parallelism 2, wanted 1']],
    ['everything short, lanes named', legacy, { memoryCost: 16, timeCost: 1, parallelism: 1 }, ['algorithm argon2i, wanted argon2id',
      'version 16, wanted 19', 'parallelism 2, wanted 1', 'hash of 10 bytes, wanted at least 32',
      'salt of 8 bytes, wanted at least 16']],
    ['no version field (16), policy 19', synthetic({ version: null }), undefined, ['version 16, wanted 19']],
  ];
  for (const [name, phc, policy, reasons] of cases) {
    await t.test(name, () => {
      assert.deepEqual(rehashReasons(phc, policy), reasons);
      assert.equal(needsRehash(phc, policy), reasons.length > 0);
    });
  }

  for (const [peer, fields] of Object.entries(PEER_FIELDS)) {
    await t.test(`${peer} advises a rehash of each weaker one, and of no identical one`, { skip: PEER_SKIP[peer] }, () => {
      const weaker = cases.filter(([, , , reasons]) => reasons.some((r) => fields.includes(r.split(' ')[0])))
        .filter(([, , policy]) => peer !== 'php' || (policy?.algorithm ?? 2) !== 0);
      const identical = [[ours, {}], [npmDefaults, NPM], [base, { ...FAST, parallelism: 1 }]];
      assert.ok(weaker.length >= 10);
      const answers = peerAnswers(peer, [...weaker.map(([, phc, policy]) => [phc, policy]), ...identical]);
      assert.deepEqual(answers.slice(0, weaker.length).map((a, i) => `${weaker[i][0]}: ${a}`),
        weaker.map(([name]) => `${name}: true`));
      assert.deepEqual(answers.slice(weaker.length), identical.map(() => false));
      for (const [phc, policy] of identical) assert.equal(needsRehash(phc, policy), false);
    });
  }

  for (const [peer, fields] of Object.entries(PEER_FIELDS)) {
    await t.test(`${peer}: with anyDifference, the same answer for every pair, stronger ones too`, { skip: PEER_SKIP[peer] }, () => {
      // argon2-cffi hashes with version 19 only; PHP has no argon2d, and advises a rehash of any
      // string without a version field. Lanes as peerAnswers gives them.
      const pairs = cases.filter(([, phc, policy]) => peer !== 'php' || ((policy?.algorithm ?? 2) !== 0 && phc.includes('$v=')))
        .filter(([, , policy]) => peer !== 'argon2-cffi' || (policy?.version ?? 1) === 1)
        .map(([name, phc, policy]) => [name, phc, { ...policy, parallelism: policy?.parallelism ?? inspect(phc).parallelism }]);
      const answers = peerAnswers(peer, pairs.map(([, phc, policy]) => [phc, policy]));
      const ours = pairs.map(([, phc, policy]) => rehashReasons(phc, { ...policy, anyDifference: true })
        .some((reason) => fields.includes(reason.split(' ')[0])));
      assert.deepEqual(ours.map((a, i) => `${pairs[i][0]}: ${a}`), answers.map((a, i) => `${pairs[i][0]}: ${a}`));
      assert.ok(answers.filter((a) => a).length >= 10 && answers.includes(false));
    });
  }

  await t.test('anyDifference: stronger fields are reasons too, and the rehash takes the policy as it is', () => {
    // PHP's defaults to argonite's, for capacity.
    const php = synthetic({ memoryCost: 65536, timeCost: 4, parallelism: 1, saltLength: 16 });
    const policy = { memoryCost: 19456, timeCost: 2, anyDifference: true };
    assert.deepEqual(rehashReasons(php, policy), ['memoryCost 65536, wanted 19456', 'timeCost 4, wanted 2']);
    assert.equal(needsRehash(php, { memoryCost: 19456, timeCost: 2 }), false);
    const options = rehashOptions(php, policy);
    assert.deepEqual(options, { algorithm: 2, version: 1, memoryCost: 19456, timeCost: 2, parallelism: 1, outputLen: 32 });
    const cases = [
      [synthetic({ version: 1 }), { version: Version.V0x10 }, ['version 19, wanted 16']],
      [synthetic({ parallelism: 4, memoryCost: 65536 }), { memoryCost: 65536 }, ['parallelism 4, wanted 1']],
      [synthetic({ hashLength: 64, saltLength: 32 }), {}, ['hash of 64 bytes, wanted 32', 'salt of 32 bytes, wanted 16']],
      [synthetic({ memoryCost: 8192 }), {}, ['memoryCost 8192, wanted at least 19456']],
      [synthetic({}), {}, []],
    ];
    for (const [phc, given, reasons] of cases) {
      assert.deepEqual(rehashReasons(phc, { ...given, anyDifference: true }), reasons, phc);
      assert.deepEqual(rehashReasons(phc, { ...given, anyDifference: false }), rehashReasons(phc, given), phc);
    }
    const again = hashSync('pw', { ...options, memoryCost: 64, timeCost: 1 });
    assert.deepEqual(rehashReasons(again, { ...policy, memoryCost: 64, timeCost: 1 }), []);
  });

  await t.test('rehashOptions gives a salt of the policy\'s length, so the rehash is not advised again', () => {
    for (const saltLength of [8, 16, 17, 24, 48, 64, limits.maxSaltBytes]) {
      const policy = { ...FAST, saltLength };
      const options = rehashOptions(base, policy);
      // 16 bytes, hash's own, need no salt; a longer one is drawn afresh each time.
      assert.equal(options.salt?.length, saltLength > 16 ? saltLength : undefined, `${saltLength}`);
      if (options.salt) assert.notDeepEqual(rehashOptions(base, policy).salt, options.salt);
      assert.equal(needsRehash(hashSync('pw', options), policy), false, `${saltLength}`);
    }
    // The longer of the stored salt and the policy's: a 32-byte salt is not cut to 16.
    assert.equal(rehashOptions(synthetic({ saltLength: 32, memoryCost: 8 }), {}).salt.length, 32);
  });

  await t.test('rehashOptions: the larger of each cost, the policy\'s algorithm, the newer version', () => {
    const options = [
      [referenceDefault, undefined, { algorithm: 2, version: 1, memoryCost: 19456, timeCost: 3, parallelism: 1, outputLen: 32 }],
      [synthetic({ memoryCost: 65536, timeCost: 1, hashLength: 64, parallelism: 4 }), {},
        { algorithm: 2, version: 1, memoryCost: 65536, timeCost: 2, parallelism: 4, outputLen: 64 }],
      [legacy, { parallelism: 1, algorithm: 0 }, { algorithm: 0, version: 1, memoryCost: 19456, timeCost: 2, parallelism: 1, outputLen: 32 }],
      [base, { ...FAST, version: Version.V0x10, outputLen: 10 },
        { algorithm: 2, version: 1, memoryCost: 8, timeCost: 1, parallelism: 1, outputLen: 32 }],
    ];
    for (const [phc, policy, expected] of options) assert.deepEqual(rehashOptions(phc, policy), expected);
  });

  await t.test('a rehash it advises lowers nothing and is not advised again', () => {
    for (const [name, phc, policy, reasons] of cases) {
      if (!reasons.length || inspect(phc).memoryCost > 65536) continue;
      const before = inspect(phc);
      const again = hashSync('pw', rehashOptions(phc, policy));
      const after = inspect(again);
      for (const key of ['memoryCost', 'timeCost', 'hashLength', 'versionNumber']) {
        assert.ok(after[key] >= before[key], `${name}: ${key} ${before[key]} -> ${after[key]}`);
      }
      assert.deepEqual(rehashReasons(again, policy), [], name);
    }
  });

  await t.test('policy values the library would wrap or cannot use', () => {
    const refused = [
      [{ memoryCost: '19456' }, /policy\.memoryCost must be a whole number/],
      [{ timeCost: -1 }, /policy\.timeCost must be a whole number from 0 to 4294967295/],
      [{ timeCost: 1.5 }, /policy\.timeCost/],
      [{ memoryCost: 2 ** 32 }, /policy\.memoryCost/],
      [{ algorithm: 3 }, /policy\.algorithm must be an Algorithm/],
      [{ version: 2 }, /policy\.version must be a Version/],
      [{ outputLen: limits.maxHashBytes + 1 }, new RegExp(`policy\\.outputLen must be at most ${limits.maxHashBytes}`)],
      [{ saltLength: limits.maxSaltBytes + 1 }, new RegExp(`policy\\.saltLength must be at most ${limits.maxSaltBytes}`)],
      [{ anyDifference: 1 }, /policy\.anyDifference must be true or false/],
      [{ parallelism: 0 }, /policy\.parallelism must be from 1 to 16777215/],
      [{ parallelism: 4, memoryCost: 16 }, /policy\.memoryCost must be at least 8 × policy\.parallelism/],
    ];
    for (const fn of [needsRehash, rehashReasons, rehashOptions]) {
      for (const [policy, message] of refused) assert.throws(() => fn(base, policy), { code: 'InvalidArg', message }, fn.name);
    }
  });
  await t.test('a string that does not parse', () => {
    for (const fn of [needsRehash, rehashReasons, rehashOptions]) {
      assert.throws(() => fn('$argon2id$nope'), { code: 'InvalidArg', message: /^Invalid hashed password: / });
    }
  });
});

// Random choices from a fixed seed: a failure names its case, and the next run finds it again.
function seeded(seed) {
  const random = () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let x = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    x = (x + Math.imul(x ^ (x >>> 7), 61 | x)) ^ x;
    return ((x ^ (x >>> 14)) >>> 0) / 2 ** 32;
  };
  const pick = (list) => list[Math.floor(random() * list.length)];
  return { random, pick, some: (value) => (random() < 0.5 ? undefined : value) };
}

test('rehash advice over generated strings and policies', () => {
  const { pick, some } = seeded(0x2545f491);
  const SAME = ['algorithm', 'version', 'memoryCost', 'timeCost', 'parallelism'];
  for (let i = 0; i < 3000; i++) {
    const parallelism = pick([1, 1, 2, 4, 8]);
    const settings = { algorithm: pick([0, 1, 2]), version: pick([0, 1, null]), parallelism,
      memoryCost: 8 * parallelism + pick([0, 1, 100, 19456, 65536]), timeCost: pick([1, 2, 3, 10]),
      saltLength: pick([8, 12, 16, 32]), hashLength: pick([10, 16, 32, 64]) };
    const phc = synthetic(settings);
    const lanes = some(pick([1, 2, 4]));
    const policy = { algorithm: some(pick([0, 1, 2])), version: some(pick([0, 1])), parallelism: lanes,
      memoryCost: some(8 * (lanes ?? 1) + pick([0, 1, 100, 19456, 65536])), timeCost: some(pick([1, 2, 3, 10])),
      outputLen: some(pick([10, 16, 32, 64])), saltLength: some(pick([8, 16, 32])) };
    const info = inspect(phc);
    const options = rehashOptions(phc, policy);
    const label = `${phc} ${JSON.stringify(policy)} -> ${JSON.stringify(options)}`;
    assert.ok(options.memoryCost >= info.memoryCost && options.timeCost >= info.timeCost &&
      options.outputLen >= info.hashLength && options.version >= info.version, label);
    // A salt of the longer of the stored one and the policy's, unless that is hash's own 16.
    const saltLength = Math.max(info.saltLength, policy.saltLength ?? 16);
    assert.equal(options.salt?.length, saltLength === 16 ? undefined : saltLength, label);
    const changes = SAME.some((key) => options[key] !== info[key]) || options.outputLen !== info.hashLength;
    assert.equal(needsRehash(phc, policy), changes || info.saltLength < (policy.saltLength ?? 16), label);
    // A hash made with the options (and hash's own 16-byte salt where they give none) is not
    // advised again.
    const rehashed = synthetic({ ...options, hashLength: options.outputLen, saltLength: options.salt?.length ?? 16 });
    assert.equal(needsRehash(rehashed, policy), false, `${label}: again`);
  }
});

test('profiles', async (t) => {
  const { profiles } = tools;
  await t.test('RFC 9106\'s two recommendations and the default of hash', () => {
    const id = { algorithm: Algorithm.Argon2id, version: Version.V0x13, outputLen: 32 };
    // What hash uses without options, read back from a string it writes.
    const { algorithm, version, memoryCost, timeCost, parallelism, hashLength } = inspect(hashSync('pw'));
    assert.deepEqual({ ...profiles }, {
      rfc9106High: { ...id, memoryCost: 2 << 20, timeCost: 1, parallelism: 4 },
      rfc9106Low: { ...id, memoryCost: 64 << 10, timeCost: 3, parallelism: 4 },
      default: { algorithm, version, memoryCost, timeCost, parallelism, outputLen: hashLength },
    });
    assert.ok(Object.isFrozen(profiles) && Object.values(profiles).every(Object.isFrozen));
  });
  await t.test('as options and as a policy', () => {
    const low = hashSync('pw', profiles.rfc9106Low);
    assert.equal(verifySync(low, 'pw'), true);
    assert.equal(needsRehash(low, profiles.rfc9106Low), false);
    assert.deepEqual(rehashReasons(hashSync('pw', profiles.default), profiles.rfc9106Low),
      ['memoryCost 19456, wanted at least 65536', 'timeCost 2, wanted at least 3', 'parallelism 1, wanted 4']);
    // The low profile is stronger than the default in memory and passes, but has other lanes.
    assert.deepEqual(rehashReasons(low, profiles.default), ['parallelism 4, wanted 1']);
    assert.deepEqual(rehashReasons(low), []);
  });
  await t.test('rfc9106High is above verifyWithLimits\' default memory cap', async () => {
    const high = withParams('m=2097152,t=1,p=4');
    assert.deepEqual(rehashReasons(high, profiles.rfc9106High), []);
    await assert.rejects(verifyWithLimits(high, 'pw'), { limit: 'maxMemoryCost', message: /memoryCost 2097152 is above maxMemoryCost 262144/ });
  });
  await t.test('rfc9106High cannot be had in the WebAssembly build', {
    skip: process.env.ARGONITE_WASM !== '1' && 'the native build of a 64-bit process can have 2 GiB (and would take it)',
  }, async () => {
    await assert.rejects(argonite.hash('pw', profiles.rfc9106High), { code: 'GenericFailure' });
    await assert.rejects(argonite.hashRaw('pw', profiles.rfc9106High), { code: 'GenericFailure', message: 'memory cost is too large' });
  });
});

test('numbers the library would wrap are refused', async () => {
  for (const value of [-1, 1.5, 2 ** 32, NaN, '8']) {
    assert.throws(() => checkLimits(base, { maxMemoryCost: value }), { code: 'InvalidArg', message: /^limits\.maxMemoryCost must be a whole number/ });
    await assert.rejects(verifyWithLimits(base, 'pw', { maxTimeCost: value }), { code: 'InvalidArg', message: /^limits\.maxTimeCost/ });
    await assert.rejects(calibrate({ parallelism: value }), { code: 'InvalidArg', message: /^options\.parallelism/ });
    await assert.rejects(calibrate({ samples: value }), { code: 'InvalidArg', message: /^options\.samples/ });
    await assert.rejects(calibrate({ maxMemoryCost: value }), { code: 'InvalidArg', message: /^options\.maxMemoryCost/ });
  }
});

test('inspect refuses exactly the strings verify can never accept', () => {
  // Strings built from fields that are valid, near-valid or hostile. The hash field is the
  // hash of "pw" under the settings the builder meant (random bytes where the library cannot
  // hash them), so verify matches every string the builder calls computable, and would match
  // one it calls not computable if the engine computed it after all.
  const { random, pick } = seeded(0x1b873593);
  const { hashRawSync } = argonite;
  const b64Of = (n) => b64(Buffer.from(Array.from({ length: n }, () => Math.floor(random() * 256))));
  const ID = { good: [['argon2d', 0], ['argon2i', 1], ['argon2id', 2]],
    bad: ['argon2x', 'argon2', 'a', `argon2id-${'x'.repeat(23)}`, 'ARGON2ID', '', 'x'.repeat(33), 'argon2_id', 'argon2id\u00e9'] };
  const VERSION = { good: [[null, 0], ['v=16', 0], ['v=19', 1]],
    bad: ['v=18', 'v=0', 'v=4294967295', 'v=', 'v=019', 'v=4294967296', 'v=1a', `v=${'1'.repeat(65)}`, 'v=16$v=16'] };
  const BAD_PAIRS = ['x=1', 'm=7', 'p=0', 't=0', 'm=08', 'm=4294967296', 'm=1a', 'm=', 'p=16777216', 'keyid=A',
    `keyid=${b64(Buffer.alloc(9))}`, `data=${b64(Buffer.alloc(limits.maxDataBytes + 1))}`, 'data=A', 'M=8', 'm=8!',
    'm=1=2', 'm', '', `y=${'a'.repeat(65)}`, `y=${'a'.repeat(limits.maxValueChars + 1)}`, `keyid=${'A'.repeat(65)}`,
    `y=${'a'.repeat(64)},z=${'a'.repeat(64)}`];
  const cases = [];
  for (let i = 0; i < 1500; i++) {
    let computable = true;
    const choose = (field) => {
      if (random() < 0.9) return pick(field.good);
      computable = false;
      return [pick(field.bad), 2];
    };
    const [id, algorithm] = choose(ID);
    const [version, versionEnum] = choose(VERSION);
    // The settings meant: the last m, t and p count; absent ones are the defaults (m rarely
    // absent, for the time it costs).
    const parallelism = pick([1, 1, 2, 4]);
    const memoryCost = random() < 0.03 ? null : 8 * parallelism + pick([0, 1, 24, 1000]);
    const timeCost = pick([null, 1, 2, 3]);
    const pairs = [];
    if (memoryCost !== null) pairs.push(`m=${memoryCost}`);
    if (timeCost !== null) pairs.push(`t=${timeCost}`);
    if (random() < 0.8) pairs.push(`p=${parallelism}`);
    const lanes = pairs.some((pair) => pair.startsWith('p=')) ? parallelism : 1;
    if (memoryCost !== null && memoryCost < 8 * lanes) computable = false;
    pairs.sort(() => random() - 0.5);
    // A decoy before a pair of the same name, which the later one overrides.
    const decoy = pick(['m=4096', 't=9', 'p=3', 'm=4294967295']);
    if (random() < 0.2 && pairs.some((pair) => pair[0] === decoy[0])) pairs.unshift(decoy);
    if (random() < 0.2) pairs.push(`keyid=${b64Of(pick([1, 4, 8]))}`);
    // Associated data of the lengths peers write, which the hash below is made with.
    let associatedData;
    if (random() < 0.15) {
      associatedData = Buffer.from(Array.from({ length: pick([1, 32, 33, 200, limits.maxDataBytes]) },
        () => Math.floor(random() * 256)));
      pairs.push(`data=${b64(associatedData)}`);
    }
    // Last, so that no later pair of its name overrides it.
    if (random() < 0.1) {
      pairs.push(pick(BAD_PAIRS));
      computable = false;
    }
    const params = pairs.join(',');
    const saltLength = pick([8, 12, 16, 32, 48, 49, 64, limits.maxSaltBytes]);
    let saltBytes = Buffer.from(Array.from({ length: saltLength }, () => Math.floor(random() * 256)));
    let salt = b64(saltBytes);
    if (random() < 0.08) {
      computable = false;
      salt = pick([b64(saltBytes.subarray(0, pick([3, 4, 5, 7]))), `${salt.slice(0, -1)}.`, `-${salt.slice(1)}`, 'abc',
        'A'.repeat(65), 'A'.repeat(limits.maxSaltChars + 1), `${salt}=`, null]);
      saltBytes = null;
    }
    const hashLength = pick([4, 9, 10, 16, 32, 64, 65, limits.maxHashBytes]);
    let hash;
    try {
      hash = b64(hashRawSync('pw', { algorithm, version: versionEnum, memoryCost: memoryCost ?? 19456,
        timeCost: timeCost ?? 2, parallelism: lanes, outputLen: hashLength, salt: saltBytes, associatedData }));
    } catch {
      hash = b64Of(hashLength);
    }
    // Another hash of the same length: the settings are computable, the password is wrong.
    const wrong = random() < 0.05;
    if (wrong) hash = b64Of(hashLength);
    else if (random() < 0.06) {
      computable = false;
      hash = pick([`${hash}=`, b64Of(3), b64Of(limits.maxHashBytes + 1), '', null, `${hash}$`, `${hash.slice(0, -1)}.`]);
    }
    // No pairs: the field is left out, or left empty (which the engine reads as a salt).
    const emptyParams = params === '' && random() < 0.3;
    if (emptyParams) computable = false;
    const fields = ['', id, version, emptyParams || params !== '' ? params : null, salt, hash].filter((field) => field !== null);
    const settings = computable && { algorithm, version: versionEnum, memoryCost: memoryCost ?? 19456,
      timeCost: timeCost ?? 2, parallelism: lanes, saltLength, hashLength };
    cases.push({ phc: fields.join('$'), computable, settings, wrong });
  }
  // Hostile: random text over the format's own characters and a few others, huge costs
  // (which verify refuses as memory it cannot have), and byte strings that are not UTF-8.
  const CHARS = 'ab9-$=,.+/AZ\u00e9\ud800\u0000 ';
  for (let i = 0; i < 300; i++) {
    const length = pick([1, 5, 20, 60, 120, 326, 327, 1000, limits.maxLength, limits.maxLength + 1]);
    cases.push({ phc: `${random() < 0.7 ? '$' : ''}${Array.from({ length }, () => pick([...CHARS])).join('')}` });
  }
  for (const m of ['4294967295', '2147483648']) cases.push({ phc: withParams(`m=${m},t=1,p=1`), huge: true });
  cases.push({ phc: Buffer.from([0x24, 0x61, 0xff, 0x24]) }, { phc: Buffer.concat([Buffer.from(base), Buffer.from([0xc3])]) });

  const tally = { match: 0, false: 0, parse: 0, memory: 0 };
  for (const [index, { phc, computable, settings, wrong, huge }] of cases.entries()) {
    const hashed = typeof phc === 'string' && index % 3 === 0 ? Buffer.from(phc) : phc;
    const label = `case ${index}: ${JSON.stringify(String(phc).slice(0, 200))}`;
    let outcome;
    try {
      outcome = verifySync(hashed, 'pw') ? 'match' : 'false';
    } catch (error) {
      if (error.code === 'GenericFailure' && error.message === 'memory cost is too large') outcome = 'memory';
      else if (error.code === 'InvalidArg') outcome = 'parse';
      else throw error;
    }
    tally[outcome]++;
    let info = null;
    try {
      info = inspect(hashed);
    } catch (error) {
      assert.equal(error.code, 'InvalidArg', label);
      assert.match(error.message, /^Invalid hashed password: /, label);
    }
    if (computable !== undefined) assert.equal(outcome === 'match', computable && !wrong, `${label}: ${outcome}`);
    if (huge) assert.equal(outcome, 'memory', label);
    if (outcome === 'parse' || (outcome === 'false' && computable === false)) {
      assert.equal(info, null, `${label}: verify ${outcome}, inspect ${JSON.stringify(info)}`);
    } else if (settings) {
      assert.deepEqual(info && { ...info, id: undefined, versionNumber: undefined }, { ...settings, id: undefined,
        versionNumber: undefined }, label);
    } else if (outcome === 'memory') {
      assert.notEqual(info, null, label);
    } else if (info) {
      // Hostile and accepted: the settings inspect reads must be ones verify computes.
      const text = String(phc);
      const fieldsOf = text.split('$');
      const saltBytes = Buffer.from(fieldsOf.at(-2), 'base64');
      const right = b64(hashRawSync('pw', { ...info, outputLen: info.hashLength, salt: saltBytes }));
      assert.equal(verifySync(`${fieldsOf.slice(0, -1).join('$')}$${right}`, 'pw'), true, label);
    }
  }
  // The mix reached every outcome.
  for (const [outcome, count] of Object.entries(tally)) assert.ok(count >= 2, `${outcome}: ${JSON.stringify(tally)}`);
});

test('the defaults of a stored string are those of hash', () => {
  // One source for both: a string without m, t, p reads as what hash writes by default.
  const bare = defaults.replace('$m=19456,t=2,p=1', '');
  const info = inspect(bare);
  assert.deepEqual(inspect(defaults), info);
  assert.equal(needsRehash(defaults), false);
});

test('cost caps', async (t) => {
  const planted = (params) => withParams(params);
  const refused = [
    ['4 GiB of memory', planted('m=4194304,t=1,p=1'), {}, 'maxMemoryCost'],
    ['the last m is huge', planted('m=8,m=4194304,t=1,p=1'), {}, 'maxMemoryCost'],
    ['many passes', planted('m=8,t=1000,p=1'), {}, 'maxTimeCost'],
    ['many lanes', planted('m=4096,t=1,p=64'), {}, 'maxParallelism'],
    ['the default m above a low cap', base.replace('$m=8,t=1,p=1', ''), { maxMemoryCost: 4096 }, 'maxMemoryCost'],
    ['a caller cap', base, { maxMemoryCost: 4 }, 'maxMemoryCost'],
  ];
  for (const [name, phc, limits, limit] of refused) {
    await t.test(`refuses ${name} without calling verify`, async (t2) => {
      const spy = t2.mock.method(argonite, 'verify');
      assert.throws(() => checkLimits(phc, limits), { code: 'InvalidArg', limit });
      await assert.rejects(verifyWithLimits(phc, 'pw', limits), { code: 'InvalidArg', limit,
        message: /^Stored hash exceeds the limits: / });
      assert.equal(spy.mock.callCount(), 0);
    });
  }

  const passed = [
    ['its own string', base, true],
    ['a huge m followed by the m the engine uses', planted('m=4194304,m=8,t=1,p=1'), true],
    ['a bad decimal, which the engine answers without memory', planted('m=4194304,m=08,t=1,p=1'), false],
  ];
  for (const [name, phc, expected] of passed) {
    await t.test(`passes ${name} to verify`, async (t2) => {
      const spy = t2.mock.method(argonite, 'verify');
      const signal = new AbortController().signal;
      assert.equal(await verifyWithLimits(phc, 'pw', {}, { secret: undefined }, signal), expected);
      assert.equal(spy.mock.callCount(), 1);
      assert.deepEqual(spy.mock.calls[0].arguments, [phc, 'pw', { secret: undefined }, signal]);
    });
  }
});

test('a stored string longer than any PHC string is refused by its length alone', async (t) => {
  // A string that the engine parses: identifier, version, parameter string, salt and hash at
  // their longest (an unknown identifier, so verify answers false).
  const rest = limits.maxPlainParamsLength - limits.maxPlainValueChars - 5;
  const longest = `$${'a'.repeat(32)}$v=4294967295$x=${'a'.repeat(limits.maxPlainValueChars)},y=${'b'.repeat(rest)}` +
    `,data=${'A'.repeat(limits.maxValueChars)}` +
    `$${'s'.repeat(limits.maxSaltChars)}$${'A'.repeat(Math.ceil((4 * limits.maxHashBytes) / 3))}`;
  assert.equal(longest.length, limits.maxLength);
  assert.equal(verifySync(longest, 'pw'), false);
  const tooLong = { code: 'InvalidArg', message: /^Invalid hashed password: longer than the longest PHC string/ };
  assert.throws(() => inspect(longest), { message: /^Invalid hashed password: (?!longer)/ });
  assert.throws(() => inspect(`${longest}A`), tooLong);
  assert.throws(() => verifySync(`${longest}A`, 'pw'), { code: 'InvalidArg' });

  // Shapes that cost the most to split: many fields, many parameters, one huge salt.
  // Large enough that one copy outlasts ten refusals' fixed cost, sanitizers and load included.
  const size = 8 << 20;
  const shapes = {
    fields: '$'.repeat(size),
    parameters: `$argon2id$v=19$${'m=1,'.repeat(size / 4)}$${salt}$${digest}`,
    salt: `$argon2id$v=19$m=8,t=1,p=1$${'A'.repeat(size)}$${digest}`,
  };
  const calls = {
    inspect: (h) => inspect(h),
    checkLimits: (h) => checkLimits(h),
    rehashReasons: (h) => rehashReasons(h),
    verifyWithLimits: (h) => verifyWithLimits(h, 'pw'),
  };
  const ms = (fn) => {
    const start = performance.now();
    fn();
    return performance.now() - start;
  };
  for (const [shape, string] of Object.entries(shapes)) {
    for (const hashed of [string, Buffer.from(string)]) {
      const form = typeof hashed === 'string' ? 'string' : 'bytes';
      await t.test(`${shape}, as ${form}`, async () => {
        // The control copies every byte once, less than any look at the content costs (a search
        // for one character is not: engines skip through some strings without reading them).
        const control = Math.min(...[0, 1, 2].map(() => ms(() => Buffer.from(hashed))));
        for (const [name, call] of Object.entries(calls)) {
          const errors = [];
          const took = Math.min(...[0, 1, 2, 3, 4].map(() => ms(() => {
            for (let i = 0; i < 10; i++) {
              try {
                const promise = call(hashed);
                promise?.catch((error) => errors.push(error));
              } catch (error) {
                errors.push(error);
              }
            }
          })));
          await new Promise(setImmediate);
          assert.equal(errors.length, 50, name);
          for (const error of errors) assert.match(error.message, tooLong.message, name);
          assert.ok(took < control, `${name}: 10 calls took ${took.toFixed(3)} ms, one copy ${control.toFixed(3)} ms`);
        }
      });
    }
  }
});

test('verifyWithLimits reads bytes another thread rewrites once', async () => {
  // Made with m=96; a worker keeps switching the shared text between m=96 (above the cap) and
  // m=16 (within it). Checked on one reading and computed on another, a call would pass the
  // cap as m=16 and then verify as m=96: true for a string the cap refuses.
  const stored = hashSync('pw', { memoryCost: 96, timeCost: 1, salt: SALT });
  const bytes = new Uint8Array(new SharedArrayBuffer(stored.length));
  bytes.set(Buffer.from(stored));
  const stop = new Int32Array(new SharedArrayBuffer(4));
  // Each text holds for about 5 µs, so that both are read often.
  const worker = new Worker(`
    const { workerData: { bytes, stop, at } } = require('node:worker_threads');
    const { performance } = require('node:perf_hooks');
    for (let digit = 0x31; Atomics.load(stop, 0) === 0; digit ^= 0x31 ^ 0x39) {
      bytes[at] = digit;
      for (const until = performance.now() + 0.005; performance.now() < until;);
    }`,
  { eval: true, workerData: { bytes, stop, at: stored.indexOf('m=96') + 2 } });
  await new Promise((resolve) => worker.once('online', resolve));
  const seen = { true: 0, false: 0, refused: 0 };
  // At least 3,000 calls, and until both texts were seen (a busy machine may hold the worker
  // back), within 20 s.
  const deadline = Date.now() + 20000;
  try {
    for (let i = 0; i < 3000 || (!(seen.false && seen.refused) && Date.now() < deadline); i++) {
      try {
        seen[await verifyWithLimits(bytes, 'pw', { maxMemoryCost: 64 })]++;
      } catch (error) {
        assert.equal(error.limit, 'maxMemoryCost');
        seen.refused++;
      }
    }
  } finally {
    Atomics.store(stop, 0, 1);
    await worker.terminate();
  }
  assert.equal(seen.true, 0, JSON.stringify(seen));
  assert.ok(seen.false > 0 && seen.refused > 0, `the bytes did not change: ${JSON.stringify(seen)}`);
});

// A machine modelled, so that a verdict is calibrate's and not the load's: a hash takes
// memory x passes / 1600 KiB per ms (a quarter more or less on each run with `random`), on a
// clock that moves only in hashRaw. `hash` runs first (to refuse, or to count).
const modelled = ({ memoryCost, timeCost }) => (memoryCost * timeCost) / 1600;
function modelMachine(t, { random, hash } = {}) {
  let now = 0;
  t.mock.method(performance, 'now', () => now);
  t.mock.method(argonite, 'hashRaw', async (password, options) => {
    await hash?.(options);
    now += modelled(options) * (random ? 0.75 + 0.5 * random() : 1);
    return Buffer.alloc(32);
  });
}

test('calibrate', async (t) => {
  await t.test('adds passes once memory is at its cap', async (t2) => {
    modelMachine(t2);
    const steps = [];
    const { options, ms } = await calibrate({ targetMs: 20, maxMemoryCost: 1024, onProgress: (s) => steps.push(s) });
    assert.equal(options.memoryCost, 1024);
    assert.equal(options.parallelism, 1);
    assert.equal(options.algorithm, Algorithm.Argon2id);
    assert.ok(options.timeCost > 1, `timeCost ${options.timeCost}`);
    assert.ok(ms > 5 && ms < 80, `${ms} ms for a 20 ms target`);
    const chosen = steps.find((s) => s.timeCost === options.timeCost && s.memoryCost === 1024 && s.ms === ms);
    assert.ok(chosen, JSON.stringify(steps));
    for (const step of steps) {
      assert.ok(step.samples >= 5 && step.min <= step.ms && step.ms <= step.max, JSON.stringify(step));
    }
  });

  await t.test('the options it returns take about as long when timed again', async (t2) => {
    modelMachine(t2, seeded(0x2545f491));
    const within = (value, around) => value > around / 1.5 && value < around * 1.5;
    for (const targetMs of [20, 80, 250, 1000]) {
      const { options, ms } = await calibrate({ targetMs, maxMemoryCost: 65536, minMemoryCost: 8, minTimeCost: 1 });
      const label = `${targetMs} ms target: ${JSON.stringify(options)}, reported ${ms.toFixed(1)} ms`;
      assert.ok(within(ms, targetMs), label);
      assert.ok(within(modelled(options), targetMs), label);
    }
  });

  await t.test('grows memory first, and only as far as the target needs', async (t2) => {
    modelMachine(t2);
    // A target well above the first measurement (4 MiB, one pass).
    const first = modelled({ memoryCost: 4096, timeCost: 1 });
    const { options } = await calibrate({ targetMs: 6 * first, maxMemoryCost: 1 << 20, parallelism: 2,
      minMemoryCost: 16, minTimeCost: 1 });
    assert.equal(options.timeCost, 1);
    assert.equal(options.parallelism, 2);
    assert.ok(options.memoryCost > 4096 && options.memoryCost < 1 << 18, `memoryCost ${options.memoryCost}`);
    assert.equal(verifySync(hashSync('x', options), 'x'), true);
  });

  await t.test('steps back from memory the library refuses to the largest that ran, and says so', async (t2) => {
    // As the library refuses block memory above a memory limit: at once, before any work.
    const asked = [];
    modelMachine(t2, { hash: (options) => {
      asked.push(options.memoryCost);
      if (options.memoryCost > 20000) throw Object.assign(new Error('memory cost is too large'), { code: 'GenericFailure' });
    } });
    const first = modelled({ memoryCost: 4096, timeCost: 1 });
    // Enough to want 16 times the first step's memory, and passes on top.
    const steps = [];
    const result = await calibrate({ targetMs: 60 * first, maxMemoryCost: 1 << 21, samples: 3,
      minMemoryCost: 8, minTimeCost: 1, onProgress: (step) => steps.push(step) });
    const label = JSON.stringify({ result, asked, steps: steps.map((step) => [step.memoryCost, step.timeCost, step.ms]) });
    assert.ok(result.memoryRefused, label);
    const ran = steps.map((step) => step.memoryCost);
    assert.deepEqual(result.memoryRefused, { refused: Math.min(...asked.filter((m) => m > 20000)), largestRan: Math.max(...ran) }, label);
    // Halved from the refused step, not back to the first one (4096); nothing refused is timed.
    assert.ok(result.memoryRefused.largestRan <= 20000 && result.memoryRefused.largestRan > 8192, label);
    assert.ok(result.options.memoryCost <= result.memoryRefused.largestRan, label);
  });

  await t.test('memory refused as busy is waited for, never stepped back from', async (t2) => {
    const real = argonite.hashRaw;
    const busy = Object.assign(new Error('memory is busy, try again later'), { code: 'GenericFailure' });
    let refusals = 0;
    // Every third call finds the memory busy at first.
    let calls = 0;
    t2.mock.method(argonite, 'hashRaw', async (...args) => {
      if (calls++ % 3 === 0) {
        refusals++;
        throw busy;
      }
      return real(...args);
    });
    const result = await calibrate({ targetMs: 10, maxMemoryCost: 1024, samples: 1 });
    assert.ok(refusals > 0);
    assert.equal(result.memoryRefused, undefined);
    assert.equal(result.options.memoryCost, 1024);
  });

  await t.test('memory refused even at the smallest cost: the library\'s error', async (t2) => {
    const refusal = Object.assign(new Error('memory cost is too large'), { code: 'GenericFailure' });
    t2.mock.method(argonite, 'hashRaw', async () => {
      throw refusal;
    });
    await assert.rejects(calibrate({ targetMs: 10 }), (error) => error === refusal);
  });

  await t.test('refuses a memory cap below 8 × parallelism', async () => {
    await assert.rejects(calibrate({ maxMemoryCost: 15, parallelism: 2 }), { code: 'InvalidArg' });
  });

  await t.test('of two settings timed over the target, the cheaper one is nearer, whatever the timings say', async (t2) => {
    // A clock that moves only in hashRaw: the cheapest setting is timed slowest, as a loaded
    // machine may time it.
    let now = 0;
    t2.mock.method(performance, 'now', () => now);
    t2.mock.method(argonite, 'hashRaw', async (password, options) => {
      now += options.memoryCost === 64 ? 5 : 2;
      return Buffer.alloc(32);
    });
    const { options, ms } = await calibrate({ targetMs: 0.001, samples: 1, minMemoryCost: 64, minTimeCost: 1 });
    assert.deepEqual([options.memoryCost, options.timeCost, ms], [64, 1, 5]);
  });

  await t.test('proposes nothing below hash\'s own default unless asked, however short the target', async () => {
    // A target no hash meets: the floor is the answer.
    const { options } = await calibrate({ targetMs: 0.001, samples: 1 });
    assert.deepEqual([options.memoryCost, options.timeCost], [19456, 2]);
    const lowered = await calibrate({ targetMs: 0.001, samples: 1, minMemoryCost: 64, minTimeCost: 1 });
    assert.deepEqual([lowered.options.memoryCost, lowered.options.timeCost], [64, 1]);
    // A cap below the default is asking for less memory, not for fewer passes.
    const capped = await calibrate({ targetMs: 0.001, samples: 1, maxMemoryCost: 1024 });
    assert.deepEqual([capped.options.memoryCost, capped.options.timeCost], [1024, 2]);
    for (const bad of [{ minMemoryCost: 7 }, { minMemoryCost: 70000 }, { minTimeCost: 0 }, { minMemoryCost: -1 }]) {
      await assert.rejects(calibrate({ targetMs: 1, ...bad }), { code: 'InvalidArg', message: /^(options\.)?min/ }, JSON.stringify(bad));
    }
  });
});

test('isArgoniteError tells argonite\'s errors from everything else a catch gets', async () => {
  const { isArgoniteError } = tools;
  const caught = async (fn) => {
    try {
      await fn();
    } catch (error) {
      return error;
    }
    throw new Error('nothing thrown');
  };
  const ours = [
    await caught(() => hashSync('pw', { timeCost: 0 })),
    await caught(() => hashSync('pw', { memoryCost: 'many' })),
    await caught(() => argonite.verify('', 'pw')),
    await caught(() => argonite.hash('pw', FAST, AbortSignal.abort())),
    await caught(() => inspect('$argon2id$nope')),
  ];
  for (const error of ours) assert.equal(isArgoniteError(error), true, `${error.code}: ${error.message}`);
  const others = [new Error('plain'), Object.assign(new Error('node'), { code: 'ENOENT' }),
    { code: 'InvalidArg', message: 'not an Error' }, Object.assign(new TypeError('t'), { code: 'ERR_INVALID_ARG_TYPE' }),
    null, undefined, 'InvalidArg', 0];
  for (const value of others) assert.equal(isArgoniteError(value), false, String(value?.code ?? value));
});

test('phcLimits are the bounds the native parser holds', () => {
  const { phcLimits } = tools;
  assert.ok(Object.isFrozen(phcLimits));
  assert.ok(phcLimits.maxSaltBytes >= 1024 && phcLimits.maxHashBytes >= 1024 && phcLimits.maxDataBytes >= 1024);
  // At each bound and one past it: hash, verify and inspect agree.
  const { maxSaltBytes: salt, maxHashBytes: tag, maxDataBytes: data } = phcLimits;
  const at = hashSync('pw', { ...FAST, salt: Buffer.alloc(salt, 1), outputLen: tag, associatedData: Buffer.alloc(data, 2) });
  assert.equal(verifySync(at, 'pw'), true);
  assert.deepEqual([inspect(at).saltLength, inspect(at).hashLength], [salt, tag]);
  assert.throws(() => hashSync('pw', { ...FAST, salt: Buffer.alloc(salt + 1) }), { code: 'InvalidArg' });
  assert.throws(() => hashSync('pw', { ...FAST, outputLen: tag + 1 }), { code: 'GenericFailure' });
  assert.throws(() => hashSync('pw', { ...FAST, associatedData: Buffer.alloc(data + 1) }), { code: 'InvalidArg' });
  // The other pairs keep their 127 bytes beside the data pair at its longest.
  const plain = (pairs) => at.replace('m=8,t=1,p=1,', `m=8,t=1,p=1${',m=8'.repeat(pairs)},`);
  assert.equal(plain(29).split('$')[3].length, phcLimits.maxParamsLength);
  assert.equal(verifySync(plain(29), 'pw'), true);
  assert.equal(inspect(plain(29)).memoryCost, 8);
  assert.throws(() => verifySync(plain(30), 'pw'), { code: 'InvalidArg', message: /maximum number of parameters reached/ });
  assert.throws(() => inspect(plain(30)), { code: 'InvalidArg' });
});
