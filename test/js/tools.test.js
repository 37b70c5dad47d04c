'use strict';
// argonite/tools against the engine itself: what inspect accepts is what verify can use, the
// cost caps read the costs exactly as the engine does, rehash advice, calibration.
const test = require('node:test');
const assert = require('node:assert/strict');
const { argonite, FAST, SALT } = require('./helpers');
const { performance } = require('node:perf_hooks');
const { Worker } = require('node:worker_threads');
const tools = require('argonite/tools');

const { inspect, needsRehash, rehashReasons, checkLimits, verifyWithLimits, calibrate } = tools;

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
// The native verify reads an absent version as 16 once that change is in this build.
const nativeAbsentIs16 = verifySync(REFERENCE_V16, 'password');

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
  await t.test('no version field: native verify agrees', {
    skip: !nativeAbsentIs16 && 'this build of the addon still reads an absent version as 19',
  }, () => {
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

test('needsRehash', async (t) => {
  const stored = (options) => hashSync('pw', { salt: SALT, ...options });
  // npm argon2's defaults and this module's.
  const npmArgon2 = stored({ memoryCost: 65536, timeCost: 3, parallelism: 4 });
  const ours = stored({});
  const ARGONITE = { memoryCost: 19456, timeCost: 2, parallelism: 1 };
  const NPM = { memoryCost: 65536, timeCost: 3, parallelism: 4 };
  const LEGACY_POLICY = { memoryCost: 16, timeCost: 1, algorithm: 1, version: 0, outputLen: 10, saltLength: 8 };
  const cases = [
    ['npm argon2 defaults against the default policy', npmArgon2, undefined, []],
    ['npm argon2 defaults against argonite defaults named', npmArgon2, ARGONITE, []],
    ['argonite defaults against npm argon2 defaults', ours, NPM,
      ['memoryCost 19456, wanted at least 65536', 'timeCost 2, wanted at least 3', 'parallelism 1, wanted 4']],
    ['argonite defaults against the default policy', ours, {}, []],
    ['less memory and fewer passes', base, {},
      ['memoryCost 8, wanted at least 19456', 'timeCost 1, wanted at least 2']],
    ['a policy it meets', base, { memoryCost: 8, timeCost: 1 }, []],
    ['lanes alone, not named', legacy, { ...LEGACY_POLICY, parallelism: undefined }, []],
    ['lanes named and different', legacy, { ...LEGACY_POLICY, parallelism: 1 }, ['parallelism 2, wanted 1']],
    ['another variant', base, { ...FAST, algorithm: Algorithm.Argon2i }, ['algorithm argon2id, wanted argon2i']],
    ['an older version', stored({ ...FAST, version: Version.V0x10 }), FAST, ['version 16, wanted 19']],
    ['a shorter hash and salt', stored({ ...FAST, outputLen: 16, salt: SALT.subarray(0, 8) }), FAST,
      ['hash of 16 bytes, wanted at least 32', 'salt of 8 bytes, wanted at least 16']],
    ['everything short, lanes named', legacy, { memoryCost: 16, timeCost: 1, parallelism: 1 }, ['algorithm argon2i, wanted argon2id',
      'version 16, wanted 19', 'parallelism 2, wanted 1', 'hash of 10 bytes, wanted at least 32',
      'salt of 8 bytes, wanted at least 16']],
    ['an older version allowed', legacy, LEGACY_POLICY, []],
    // A rehash with the policy would lower a cost of the stored string: never advised.
    ['more memory but fewer passes than the policy', stored({ memoryCost: 65536, timeCost: 1 }), {}, []],
    ['more passes but less memory than the policy', stored({ memoryCost: 8192, timeCost: 4 }), {}, []],
    ['another variant, but the policy has less memory', stored({ ...NPM, algorithm: Algorithm.Argon2i }), {}, []],
    ['version 19 against a policy of 16', base, { ...FAST, version: Version.V0x10 }, []],
    ['a longer hash than the policy wants, and too few passes', stored({ ...FAST, outputLen: 64 }),
      { memoryCost: 8, timeCost: 2 }, []],
    ['a longer salt than the policy wants, and too little memory', stored({ ...FAST, salt: Buffer.alloc(32, 1) }),
      { memoryCost: 16, timeCost: 1 }, []],
  ];
  for (const [name, phc, policy, reasons] of cases) {
    await t.test(name, () => {
      assert.deepEqual(rehashReasons(phc, policy), reasons);
      assert.equal(needsRehash(phc, policy), reasons.length > 0);
    });
  }
  await t.test('a rehash it advises never lowers a cost', () => {
    for (const [, phc, policy, reasons] of cases) {
      if (!reasons.length) continue;
      const before = inspect(phc);
      const after = inspect(hashSync('pw', { ...policy }));
      for (const key of ['memoryCost', 'timeCost', 'hashLength', 'saltLength', 'versionNumber']) {
        assert.ok(after[key] >= before[key], `${key} ${before[key]} -> ${after[key]}`);
      }
    }
  });
  await t.test('a policy value that is not a whole number', () => {
    for (const fn of [needsRehash, rehashReasons]) {
      assert.throws(() => fn(base, { memoryCost: '19456' }), { code: 'InvalidArg', message: /policy\.memoryCost/ });
    }
  });
  await t.test('a string that does not parse', () => {
    assert.throws(() => needsRehash('$argon2id$nope'), { code: 'InvalidArg', message: /^Invalid hashed password: / });
  });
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
  // 326 characters that the engine parses: identifier, version, parameter string, salt and hash
  // at their longest (an unknown identifier, so verify answers false).
  const longest = `$${'a'.repeat(32)}$v=4294967295$x=${'a'.repeat(64)},y=${'b'.repeat(58)}$${'s'.repeat(64)}$${'A'.repeat(86)}`;
  assert.equal(longest.length, 326);
  assert.equal(verifySync(longest, 'pw'), false);
  const tooLong = { code: 'InvalidArg', message: /^Invalid hashed password: longer than the longest PHC string/ };
  assert.throws(() => inspect(longest), { message: /^Invalid hashed password: (?!longer)/ });
  assert.throws(() => inspect(`${longest}A`), tooLong);
  assert.throws(() => verifySync(`${longest}A`, 'pw'), { code: 'InvalidArg' });

  // Shapes that cost the most to split: many fields, many parameters, one huge salt.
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
        // The control reads every byte once, the least that any look at the content costs.
        const control = Math.min(...[0, 1, 2].map(() => ms(() => hashed.indexOf(form === 'string' ? '\0' : 0))));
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
          assert.ok(took < control, `${name}: 10 calls took ${took.toFixed(3)} ms, one scan ${control.toFixed(3)} ms`);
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

test('calibrate', async (t) => {
  await t.test('adds passes once memory is at its cap', async () => {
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

  await t.test('the options it returns take about as long when timed again', async () => {
    const targetMs = 80;
    // The noise of a shared machine: a factor of 1.5 either way, and a second calibration when
    // a burst of load from elsewhere spoils the first.
    const within = (value, around) => value > around / 1.5 && value < around * 1.5;
    const misses = [];
    for (let attempt = 0; attempt < 2; attempt++) {
      const { options, ms } = await calibrate({ targetMs, maxMemoryCost: 65536 });
      const times = [];
      for (let i = 0; i < 9; i++) {
        const start = performance.now();
        await argonite.hashRaw('again', { ...options, salt: SALT });
        times.push(performance.now() - start);
      }
      const median = times.sort((a, b) => a - b)[4];
      if (within(ms, targetMs) && within(median, targetMs)) return;
      misses.push(`calibrate reported ${ms.toFixed(1)} ms with ${JSON.stringify(options)}, timed again ` +
        `${median.toFixed(1)} ms (${times.map((x) => x.toFixed(1))})`);
    }
    assert.fail(`for a ${targetMs} ms target:\n${misses.join('\n')}`);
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
