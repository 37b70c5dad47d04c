'use strict';
// argonite/tools against the engine itself: what inspect accepts is what verify can use, the
// cost caps read the costs exactly as the engine does, rehash advice, calibration.
const test = require('node:test');
const assert = require('node:assert/strict');
const { argonite, FAST, SALT } = require('./helpers');
const { performance } = require('node:perf_hooks');
const { inspect, needsRehash, checkLimits, verifyWithLimits, calibrate } = require('argonite/tools');

const { hashSync, verifySync, Algorithm, Version } = argonite;
const base = hashSync('pw', { ...FAST, salt: SALT });
const [, , , , salt, digest] = base.split('$');
const withParams = (params) => `$argon2id$v=19$${params}$${salt}$${digest}`;
const legacy = hashSync('pw', { memoryCost: 16, timeCost: 1, parallelism: 2, outputLen: 10,
  algorithm: Algorithm.Argon2i, version: Version.V0x10, salt: SALT.subarray(0, 8) });
const defaults = hashSync('pw', { salt: SALT });

const INFO = { id: 'argon2id', algorithm: 2, version: 1, versionNumber: 19, memoryCost: 8,
  timeCost: 1, parallelism: 1, saltLength: 16, hashLength: 32 };

test('inspect reads what verify uses', async (t) => {
  const readable = [
    ['a string as written', base, INFO],
    ['the same as bytes', Buffer.from(base), INFO],
    ['the last of two m', withParams('m=4096,m=8,t=1,p=1'), INFO],
    ['no parameter string: the defaults', defaults.replace('$m=19456,t=2,p=1', ''),
      { ...INFO, memoryCost: 19456, timeCost: 2 }],
    ['argon2i, version 16, two lanes, short salt and hash', legacy, { id: 'argon2i', algorithm: 1,
      version: 0, versionNumber: 16, memoryCost: 16, timeCost: 1, parallelism: 2, saltLength: 8, hashLength: 10 }],
  ];
  for (const [name, phc, info] of readable) {
    await t.test(name, () => {
      assert.deepEqual(inspect(phc), info);
      assert.equal(verifySync(phc, 'pw'), true);
    });
  }

  // Strings the engine parses but can never verify: inspect refuses them too.
  const unusable = [
    ['an unknown identifier', base.replace('argon2id', 'argon2x')],
    ['version 18', base.replace('v=19', 'v=18')],
    ['an unknown parameter', withParams('m=8,t=1,p=1,x=1')],
    ['m below 8', withParams('m=7,t=1,p=1')],
    ['no lanes', withParams('m=8,t=1,p=0')],
    ['a bad decimal', withParams('m=08,t=1,p=1')],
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

test('needsRehash', async (t) => {
  const cases = [
    ['the defaults want more memory and passes', base, {},
      ['memoryCost 8, wanted at least 19456', 'timeCost 1, wanted at least 2']],
    ['a policy it meets', base, { memoryCost: 8, timeCost: 1 }, []],
    ['stored costs above the policy are fine', base, { memoryCost: 4, timeCost: 1 }, []],
    ['another variant', base, { ...FAST, algorithm: Algorithm.Argon2i }, ['algorithm argon2id, wanted argon2i']],
    ['everything short', legacy, FAST, ['algorithm argon2i, wanted argon2id', 'version 16, wanted 19',
      'parallelism 2, wanted 1', 'hash of 10 bytes, wanted at least 32', 'salt of 8 bytes, wanted at least 16']],
    ['an older version allowed', legacy, { ...FAST, algorithm: 1, version: 0, parallelism: 2,
      outputLen: 10, saltLength: 8 }, []],
  ];
  for (const [name, phc, policy, reasons] of cases) {
    await t.test(name, () => assert.deepEqual(needsRehash(phc, policy), { needed: reasons.length > 0, reasons }));
  }
  await t.test('a policy value that is not a whole number', () => {
    assert.throws(() => needsRehash(base, { memoryCost: '19456' }), { code: 'InvalidArg', message: /policy\.memoryCost/ });
  });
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

test('calibrate', async (t) => {
  await t.test('adds passes once memory is at its cap', async () => {
    const steps = [];
    const { options, ms } = await calibrate({ targetMs: 20, maxMemoryCost: 1024, onProgress: (s) => steps.push(s) });
    assert.equal(options.memoryCost, 1024);
    assert.equal(options.parallelism, 1);
    assert.equal(options.algorithm, Algorithm.Argon2id);
    assert.ok(options.timeCost > 1, `timeCost ${options.timeCost}`);
    assert.ok(ms > 5 && ms < 80, `${ms} ms for a 20 ms target`);
    assert.deepEqual(steps.at(-1), { memoryCost: 1024, timeCost: options.timeCost, parallelism: 1, ms });
  });

  await t.test('grows memory first, and only as far as the target needs', async () => {
    // A target well above the first measurement (4 MiB, one pass), however fast this build is.
    let first = Infinity;
    for (let i = 0; i < 3; i++) {
      const start = performance.now();
      await argonite.hashRaw('x', { memoryCost: 4096, timeCost: 1, parallelism: 2 });
      first = Math.min(first, performance.now() - start);
    }
    const { options } = await calibrate({ targetMs: Math.max(15, 6 * first), maxMemoryCost: 1 << 20, parallelism: 2 });
    assert.equal(options.timeCost, 1);
    assert.equal(options.parallelism, 2);
    assert.ok(options.memoryCost > 4096 && options.memoryCost < 1 << 18, `memoryCost ${options.memoryCost}`);
    assert.equal(verifySync(hashSync('x', options), 'x'), true);
  });

  await t.test('refuses a memory cap below 8 × parallelism', async () => {
    await assert.rejects(calibrate({ maxMemoryCost: 15, parallelism: 2 }), { code: 'InvalidArg' });
  });
});
