'use strict';
// The argonite command's other commands than hash and verify: inspect, needs-rehash, the
// profiles, calibrate, help. Split from cli.test.js so that the two run side by side.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const fs = require('node:fs');
const { spawnSync } = require('node:child_process');
const { argonite, FAST, SALT, ARGONITE_BIN: bin, argoniteCommand: cli, SALT_FLAGS } = require('./helpers');
const limits = require('../../lib/phc-limits');

test('inspect', async (t) => {
  const tools = require('argonite/tools');
  const phc = argonite.hashSync('pw', { ...FAST, parallelism: 1, algorithm: 1 });
  await t.test('prints the settings as JSON', () => {
    const run = cli(['inspect', phc]);
    assert.equal(run.status, 0, run.stderr);
    assert.deepEqual(JSON.parse(run.stdout), tools.inspect(phc));
    assert.equal(run.stderr, '');
  });
  const refused = [
    ['a string that does not parse', ['$argon2id$nope'], /^argonite: Invalid hashed password: /],
    ['a string longer than any PHC string', [`${phc}${'A'.repeat(limits.maxLength)}`], /longer than the longest PHC string/],
    ['no string', [], /Usage: argonite inspect/],
  ];
  for (const [name, args, message] of refused) {
    await t.test(`refuses ${name} with exit 2`, () => {
      const run = cli(['inspect', ...args]);
      assert.equal(run.status, 2);
      assert.equal(run.stdout, '');
      assert.match(run.stderr, message);
    });
  }
});

test('needs-rehash', async (t) => {
  // The reference command's default output (argon2i, m=4096, t=3).
  const weak = argonite.hashSync('pw', { algorithm: 1, memoryCost: 4096, timeCost: 3, salt: SALT });
  const options = ({ algorithm = 2, version = 1, memoryCost, timeCost, parallelism = 1, outputLen = 32 }) =>
    ({ algorithm, version, memoryCost, timeCost, parallelism, outputLen });
  // The options as JSON on stdout, one reason a line on stderr.
  const cases = [
    ['the default policy', [], 0, ['algorithm argon2i, wanted argon2id', 'memoryCost 4096, wanted at least 19456'],
      options({ memoryCost: 19456, timeCost: 3, algorithm: 2, version: 1 })],
    ['a profile', ['--profile', 'rfc9106Low'], 0, ['algorithm argon2i, wanted argon2id', 'memoryCost 4096, wanted at least 65536',
      'parallelism 1, wanted 4'], options({ memoryCost: 65536, timeCost: 3, parallelism: 4 })],
    ['a profile changed by a flag', ['--profile', 'rfc9106Low', '-p', '1', '-a', 'argon2i'], 0,
      ['memoryCost 4096, wanted at least 65536'], options({ algorithm: 1, memoryCost: 65536, timeCost: 3 })],
    ['a policy it meets', ['-m', '4096', '-t', '3', '-a', 'argon2i', '-p', '1', '-l', '32', '--argon2-version', '19'], 1, [], null],
    ['a policy below it in every field', ['-m', '8', '-t', '1', '-a', 'argon2i', '-l', '10', '--argon2-version', '16'], 1, [], null],
    ['the same, any difference', ['-m', '8', '-t', '1', '-a', 'argon2i', '-l', '10', '--argon2-version', '16', '--any-difference'],
      0, ['version 19, wanted 16', 'memoryCost 4096, wanted 8', 'timeCost 3, wanted 1', 'hash of 32 bytes, wanted 10'],
      options({ algorithm: 1, version: 0, memoryCost: 8, timeCost: 1, outputLen: 10 })],
  ];
  for (const [name, flags, status, reasons, expected] of cases) {
    await t.test(name, () => {
      const run = cli(['needs-rehash', weak, ...flags]);
      assert.equal(run.status, status, run.stderr);
      assert.equal(run.stdout, expected ? `${JSON.stringify(expected)}\n` : '');
      assert.equal(run.stderr, reasons.map((line) => `${line}\n`).join(''));
      const json = cli(['needs-rehash', weak, ...flags, '--json']);
      assert.equal(json.status, status, json.stderr);
      assert.deepEqual(JSON.parse(json.stdout), { reasons, options: expected });
      assert.equal(json.stderr, '');
    });
  }
  await t.test('a salt length: a fresh salt of that length, in Base64 as hash --salt takes it', () => {
    const run = cli(['needs-rehash', weak, '-m', '4096', '-a', 'argon2i', '--salt-length', '32']);
    assert.equal(run.status, 0, run.stderr);
    assert.equal(run.stderr, 'salt of 16 bytes, wanted at least 32\n');
    const { salt, ...rest } = JSON.parse(run.stdout);
    assert.deepEqual(rest, options({ algorithm: 1, memoryCost: 4096, timeCost: 3 }));
    assert.equal(Buffer.from(salt, 'base64').length, 32);
    assert.equal(Buffer.from(salt, 'base64').toString('base64'), salt);
  });
  const refused = [
    ['a negative number', ['-m', '-1'], /argument is ambiguous|needs a whole number/],
    ['a fractional number', ['-t', '1.5'], /--time-cost needs a whole number, got "1.5"/],
    ['a number above 32 bits', ['-m', '4294967296'], /--memory-cost needs a whole number/],
    ['an unknown profile', ['--profile', 'paranoid'], /unknown profile "paranoid"/],
    ['a profile name every object has', ['--profile', '__proto__'], /unknown profile "__proto__"/],
    ['an algorithm name every object has', ['-a', 'constructor'], /unknown algorithm "constructor"/],
    ['a policy the library cannot hash with', ['-l', String(limits.maxHashBytes + 1)],
      new RegExp(`policy\\.outputLen must be at most ${limits.maxHashBytes}`)],
    ['a salt longer than a PHC string holds', ['--salt-length', String(limits.maxSaltBytes + 1)],
      new RegExp(`policy\\.saltLength must be at most ${limits.maxSaltBytes}`)],
  ];
  for (const [name, flags, message] of refused) {
    await t.test(`refuses ${name} with exit 2`, () => {
      const run = cli(['needs-rehash', weak, ...flags]);
      assert.equal(run.status, 2);
      assert.equal(run.stdout, '');
      assert.match(run.stderr, message);
    });
  }
  await t.test('refuses a string that does not parse with exit 2', () => {
    const run = cli(['needs-rehash', '$argon2id$nope']);
    assert.equal(run.status, 2);
    assert.match(run.stderr, /^argonite: Invalid hashed password: /);
  });
});

test('profiles', async (t) => {
  const { profiles } = require('argonite/tools');
  await t.test('hash --profile, and flags over it', () => {
    const runs = [[['--profile', 'rfc9106Low'], profiles.rfc9106Low],
      [['--profile', 'default', '-m', '16', '-t', '1'], { ...profiles.default, memoryCost: 16, timeCost: 1 }]];
    for (const [flags, options] of runs) {
      const run = cli(['hash', ...flags, ...SALT_FLAGS], 'pw');
      assert.equal(run.status, 0, run.stderr);
      assert.equal(run.stdout, `${argonite.hashSync('pw', { ...options, salt: SALT })}\n`);
    }
  });
  await t.test('an unknown profile', () => {
    const run = cli(['hash', '--profile', 'toString'], 'pw');
    assert.equal(run.status, 2);
    assert.match(run.stderr, /unknown profile "toString"/);
  });
  const wasm = path.resolve(__dirname, '../../build/wasm/argonite.wasm');
  await t.test('rfc9106High where 2 GiB cannot be had: the WebAssembly build', {
    skip: !fs.existsSync(wasm) && 'no WebAssembly build: run node scripts/build-wasm.js',
  }, () => {
    const run = cli(['hash', '--profile', 'rfc9106High', ...SALT_FLAGS], 'pw', { ARGONITE_WASM: '1' });
    assert.equal(run.status, 2);
    assert.match(run.stderr, /^argonite: profile rfc9106High needs 2097152 KiB of block memory in one piece, more than this process can have .*: memory cost is too large \(GenericFailure\)\n$/);
  });
  await t.test('verify of an rfc9106High hash: above the default cap, and how to raise it', () => {
    const high = argonite.hashSync('pw', { ...profiles.rfc9106Low, salt: SALT }).replace('m=65536,t=3,p=4', 'm=2097152,t=1,p=4');
    const run = cli(['verify', high], 'pw');
    assert.equal(run.status, 2);
    assert.match(run.stderr, /memoryCost 2097152 is above maxMemoryCost 262144; --max-memory-cost raises the cap/);
  });
});

test('calibrate prints options and a progress line per measurement', () => {
  // A target far above what the capped memory costs here (one pass, timed now): only a step
  // timed 18 times slower in the child would take memory below the cap.
  const started = process.hrtime.bigint();
  argonite.hashRawSync('x', { memoryCost: 2048, timeCost: 1 });
  const cappedMs = Number(process.hrtime.bigint() - started) / 1e6;
  const target = String(Math.max(50, Math.ceil(cappedMs * 20)));
  const run = cli(['calibrate', '--target-ms', target, '--max-memory-cost', '2048']);
  assert.equal(run.status, 0, run.stderr);
  const options = JSON.parse(run.stdout);
  assert.equal(options.memoryCost, 2048);
  // Each step's median, with the spread of its samples.
  const steps = [...run.stderr.matchAll(/^measuring: m=(\d+) t=(\d+) p=1: ([0-9.]+) ms \(median of 5, ([0-9.]+) to ([0-9.]+)\)$/gm)];
  assert.ok(steps.length > 0, run.stderr);
  assert.equal(steps[0][1], '2048');
  for (const [, , , median, min, max] of steps) assert.ok(Number(min) <= Number(median) && Number(median) <= Number(max));
  assert.equal(argonite.verifySync(argonite.hashSync('x', options), 'x'), true);
});

test('calibrate proposes nothing below hash\'s default unless asked', () => {
  // A target no hash meets, one sample a step: the floor is the answer.
  const run = cli(['calibrate', '--target-ms', '1', '--samples', '1']);
  assert.equal(run.status, 0, run.stderr);
  assert.deepEqual(JSON.parse(run.stdout), { memoryCost: 19456, timeCost: 2, parallelism: 1, algorithm: 2 });
  const lowered = cli(['calibrate', '--target-ms', '1', '--samples', '1', '--min-memory-cost', '64', '--min-time-cost', '1']);
  assert.equal(lowered.status, 0, lowered.stderr);
  const { memoryCost, timeCost } = JSON.parse(lowered.stdout);
  assert.ok(memoryCost >= 64 && memoryCost < 19456 && timeCost === 1, lowered.stdout);
});

test('calibrate steps back from a memory cost that is too large here, and says so', () => {
  // The library refuses block memory above 2048 KiB, as it does above a memory limit. The
  // first step (4096 KiB) is above it, however fast or busy this machine is. Three samples a
  // step: the first hash of the WebAssembly build (its workers starting) alone can outlast the
  // target.
  const fixture = path.join(__dirname, 'fixtures', 'refuse_memory.js');
  const run = spawnSync(process.execPath, ['-r', fixture, bin, 'calibrate', '--target-ms', '300', '--max-memory-cost', '2097152',
    '--min-memory-cost', '8', '--min-time-cost', '1', '--samples', '3'],
  { encoding: 'utf8', env: { ...process.env, ARGONITE_TEST_REFUSE_ABOVE: '2048' }, timeout: 60000 });
  assert.equal(run.status, 0, run.stderr);
  const options = JSON.parse(run.stdout);
  const [, refused, largest] = /^memory cost (\d+) is too large here \(memory cost is too large\); stepped back to (\d+), the largest that ran$/m
    .exec(run.stderr) ?? [];
  assert.ok(Number(refused) > 2048 && Number(largest) <= 2048, run.stderr);
  assert.equal(options.memoryCost, Number(largest));
  assert.ok(options.timeCost > 1, run.stdout);
});

test('help', async (t) => {
  for (const command of ['hash', 'verify', 'inspect', 'needs-rehash', 'calibrate', 'bench']) {
    await t.test(command, () => {
      const run = cli([command, '--help']);
      assert.equal(run.status, 0);
      assert.match(run.stdout, new RegExp(`^Usage: argonite ${command}`));
    });
  }
  await t.test('the commands', () => {
    const run = cli(['--help']);
    assert.equal(run.status, 0);
    for (const command of ['hash', 'verify', 'inspect', 'needs-rehash', 'calibrate', 'bench']) assert.match(run.stdout, new RegExp(`^  ${command} `, 'm'));
    assert.match(run.stdout, /^ {2}--version /m);
  });
  await t.test('the secret flags', () => {
    for (const command of ['hash', 'verify']) {
      const { stdout } = cli([command, '--help']);
      assert.match(stdout, /^ {6}--secret-file <path> /m);
      assert.match(stdout, /^ {6}--secret-env <name> /m);
    }
  });
  await t.test('--version', () => {
    const run = cli(['--version']);
    assert.equal(run.status, 0);
    assert.equal(run.stdout, `${require('../../package.json').version}\n`);
  });
  await t.test('an unknown command', () => {
    const run = cli(['hsah']);
    assert.equal(run.status, 2);
    assert.match(run.stderr, /unknown command "hsah"/);
  });
  await t.test('no command: a usage error, the usage on standard error', () => {
    const run = cli([]);
    assert.equal(run.status, 2);
    assert.equal(run.stdout, '');
    assert.match(run.stderr, /^argonite: Usage: argonite <command>/);
  });
  await t.test('the lengths a PHC string holds', () => {
    const { stdout } = cli(['hash', '--help']);
    assert.match(stdout, new RegExp(`--output-len <bytes> +hash length, 4 to ${limits.maxHashBytes} `));
    assert.match(stdout, new RegExp(`--salt <base64> +a fixed salt of 8 to ${limits.maxSaltBytes} bytes`));
  });
});
