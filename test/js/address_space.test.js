'use strict';
// In a 32-bit process, block memory or an output too large to be one object is an Error
// (thrown or rejected), nothing is computed and the process goes on. 64-bit processes skip:
// there these sizes are merely large. Node for armv7 and for x86 Windows run it in
// npm run test:platforms.
const test = require('node:test');
const assert = require('node:assert/strict');
const { argonite, FAST, SALT, b64, throwsError } = require('./helpers');

const skip = ['arm', 'ia32'].includes(process.arch) ? false : 'a 32-bit process only';
const HUGE_MEMORY = { memoryCost: 2097152, timeCost: 1, salt: SALT };  // 2 GiB of blocks
const HUGE_STORED = `$argon2id$v=19$m=2097152,t=1,p=1$${b64(SALT)}$${'A'.repeat(43)}`;

test('sizes beyond one object in a 32-bit process', { skip }, async (t) => {
  const before = argonite.hashRawSync('pw', { ...FAST, salt: SALT });
  const cases = [
    ['a raw output of 2^31 bytes', () => argonite.hashRawSync('pw', { ...FAST, salt: SALT, outputLen: 2 ** 31 }),
      'output is too long'],
    ['a raw output of 2^32 - 1 bytes', () => argonite.hashRawSync('pw', { ...FAST, salt: SALT, outputLen: 2 ** 32 - 1 }),
      'output is too long'],
    ['2,097,152 blocks, raw', () => argonite.hashRawSync('pw', HUGE_MEMORY), 'memory cost is too large'],
    ['2,097,152 blocks, PHC', () => argonite.hashSync('pw', HUGE_MEMORY), 'memory cost is too large'],
    ['2,097,152 blocks, verify', () => argonite.verifySync(HUGE_STORED, 'pw'), 'memory cost is too large'],
  ];
  for (const [name, call, message] of cases) {
    await t.test(name, () => throwsError(call, 'GenericFailure', message));
  }
  await t.test('2,097,152 blocks, asynchronous', async () => {
    await assert.rejects(argonite.hashRaw('pw', HUGE_MEMORY),
      { code: 'GenericFailure', message: 'memory cost is too large' });
  });
  await t.test('later calls give the same bytes as before', () => {
    assert.deepEqual(argonite.hashRawSync('pw', { ...FAST, salt: SALT }), before);
  });
});
