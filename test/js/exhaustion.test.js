'use strict';
// Memory that cannot be had: a clean Error in every form, verify's included (a right password
// must never read as a wrong one), and later calls work.
const test = require('node:test');
const assert = require('node:assert/strict');
const { underWasm } = require('./helpers');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const underAsan = process.env.ARGONITE_UNDER_ASAN === '1';
const swapBytes = Number((fs.readFileSync('/proc/meminfo', 'utf8').match(/SwapTotal:\s+(\d+) kB/) ?? [0, 0])[1]) * 1024;
// Just beyond what RAM and swap could back, in KiB.
const beyondMachine = Math.ceil((os.totalmem() + swapBytes) / 1024) + 1024;

function runLimited(fixture, args, limitKiB) {
  const script = `ulimit -v ${limitKiB} && exec "$0" "$@"`;
  const output = execFileSync('sh', ['-c', script, process.execPath,
    path.join(__dirname, 'fixtures', fixture), ...args], { encoding: 'utf8', timeout: 600000 });
  return JSON.parse(output.trim().split('\n').pop());
}

const tooLarge = { code: 'GenericFailure', message: 'memory cost is too large', plain: true };
const outputTooLong = { code: 'GenericFailure', message: 'output is too long', plain: true };
const refusedMemory = {
  hashRawSyncMemory: tooLarge,
  hashRawMemory: tooLarge,
  hashSyncMemory: tooLarge,
  hashMemory: tooLarge,
  verifySyncMemory: tooLarge,
  verifyMemory: tooLarge,
  after: [true, true, 64],
};

test('memory costs beyond RAM and swap are refused before any memory is taken', () => {
  for (const memoryCost of [beyondMachine, 2 ** 31, 4294967295]) {
    const results = runLimited('exhaustion.js', [String(memoryCost), 'no-output'], 'unlimited');
    assert.deepEqual(results, refusedMemory, `memoryCost ${memoryCost}`);
  }
});

test('under an address-space limit, block memory and a 4 GiB output fail cleanly',
  {
    skip: underAsan ? 'the address sanitizer needs an unlimited address space'
      : underWasm('V8 reserves the whole shared memory and its guard regions up front, beyond the limit'),
  }, () => {
    // 4 GiB of blocks: within RAM, beyond the 3 GiB the process may map.
    assert.deepEqual(runLimited('exhaustion.js', ['4194304'], 3 * 2 ** 20),
      { ...refusedMemory, hashRawSyncOutput: outputTooLong, hashRawOutput: outputTooLong });
  });

test('under an address-space limit, the right password of a large hash is an error, not false',
  {
    skip: underAsan ? 'the address sanitizer needs an unlimited address space'
      : process.versions.bun ? 'Bun maps gigabytes less once a limit is set, so no limit can be sized from a run without one'
        : underWasm('V8 reserves the whole shared memory and its guard regions up front, beyond the limit'),
  }, () => {
    const argonite = require('../..');
    const memoryCost = 512 * 1024;
    const stored = argonite.hashSync('right password', { memoryCost, timeCost: 1 });
    // What this runtime maps once loaded and its thread pool started, plus less than the blocks.
    const { mappedKiB } = runLimited('verify_limited.js', [stored, 'right password', 'probe'], 'unlimited');
    const results = runLimited('verify_limited.js', [stored, 'right password'], mappedKiB + 384 * 1024);
    assert.deepEqual(results, { verifySync: tooLarge, verify: tooLarge, after: [true, false] });
  });

test('outputLen 4294967295 with the memory available gives 4 GiB of output',
  { skip: process.env.ARGONITE_SLOW === '1' ? false : 'takes about 35 s and 4 GiB; ARGONITE_SLOW=1 runs it' }, () => {
    const argonite = require('../..');
    const output = argonite.hashRawSync('pw', { memoryCost: 8, timeCost: 1, outputLen: 4294967295 });
    assert.equal(output.length, 4294967295);
  });
