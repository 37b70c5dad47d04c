'use strict';
// The argonite command's hashing and verifying: passwords from stdin and from a terminal, secrets,
// flags, exit statuses. Its other commands: cli_commands.test.js.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const fs = require('node:fs');
const os = require('node:os');
const { spawn, spawnSync } = require('node:child_process');
const { argonite, FAST, SALT, throwsError, ARGONITE_BIN: bin, argoniteCommand: cli, FAST_FLAGS, SALT_FLAGS } =
  require('./helpers');

test('hash', async (t) => {
  const cases = [
    ['defaults', [], 'pw', { salt: SALT }],
    ['every flag', ['-m', '64', '-t', '3', '-p', '2', '-l', '16', '-a', 'argon2i', '--argon2-version', '16'], 'pw',
      { memoryCost: 64, timeCost: 3, parallelism: 2, outputLen: 16, algorithm: 1, version: 0, salt: SALT }],
    ['one trailing newline dropped', FAST_FLAGS, 'pw\n', { ...FAST, salt: SALT }],
    ['a CRLF dropped', FAST_FLAGS, 'pw\r\n', { ...FAST, salt: SALT }],
    ['only one newline dropped', FAST_FLAGS, 'pw\n\n', { ...FAST, salt: SALT }, 'pw\n'],
    ['bytes that are not UTF-8 kept as they are', FAST_FLAGS, Buffer.from([0x70, 0xe9, 0x0a]), { ...FAST, salt: SALT },
      Buffer.from([0x70, 0xe9])],
  ];
  for (const [name, flags, input, options, password = 'pw'] of cases) {
    await t.test(name, () => {
      const run = cli(['hash', ...flags, ...SALT_FLAGS], input);
      assert.equal(run.status, 0, run.stderr);
      assert.equal(run.stdout, `${argonite.hashSync(password, options)}\n`);
    });
  }

  await t.test('a random salt each time', () => {
    const [a, b] = [cli(['hash', ...FAST_FLAGS], 'pw').stdout, cli(['hash', ...FAST_FLAGS], 'pw').stdout];
    assert.notEqual(a, b);
    assert.equal(argonite.verifySync(a.trim(), 'pw'), true);
  });

  const refused = [
    ['options the engine refuses', ['-m', '4'], /^argonite: memory cost is too small \(InvalidArg\)\n$/],
    ['a flag that is no number', ['-m', '1e3'], /--memory-cost needs a whole number/],
    ['an unknown algorithm', ['-a', 'scrypt'], /unknown algorithm "scrypt"/],
    ['an unknown flag', ['--memory', '8'], /Unknown option '--memory'/],
    ['an empty standard input', [], /^argonite: no password given\n$/, ''],
    ['a standard input of one newline', [], /^argonite: no password given\n$/, '\n'],
    ['a secret file that is not there', ['--secret-file', '/nonexistent/pepper'], /cannot read --secret-file/],
    ['a secret variable that is not set', ['--secret-env', 'ARGONITE_TEST_UNSET'], /ARGONITE_TEST_UNSET is not set/],
    ['two sources of a secret', ['--secret-env', 'HOME', '--secret-file', bin], /one of --secret-file and --secret-env/],
    ['a secret variable that is empty', ['--secret-env', 'ARGONITE_TEST_EMPTY'], /ARGONITE_TEST_EMPTY is empty/],
    ['a secret file that never ends', ['--secret-file', '/dev/zero'], /--secret-file \/dev\/zero is longer than 1 MiB/],
    // Names that every object inherits are no algorithm or version.
    ['"__proto__" as an algorithm', ['-a', '__proto__'], /^argonite: unknown algorithm "__proto__"\n/],
    ['"toString" as an algorithm', ['-a', 'toString'], /^argonite: unknown algorithm "toString"\n/],
    ['"constructor" as a version', ['--argon2-version', 'constructor'], /^argonite: --argon2-version is 19 or 16\n/],
  ];
  for (const [name, flags, message, input = 'pw'] of refused) {
    await t.test(`refuses ${name} with exit 2`, () => {
      const run = cli(['hash', ...flags], input, { ARGONITE_TEST_EMPTY: '' });
      assert.equal(run.status, 2);
      assert.equal(run.stdout, '');
      assert.match(run.stderr, message);
    });
  }
});

test('a password split across reads of a pipe', async () => {
  // "pé" with the two bytes of "é" in separate writes.
  const phc = argonite.hashSync('pé', FAST);
  const child = spawn(process.execPath, [bin, 'verify', phc], { stdio: ['pipe', 'ignore', 'pipe'] });
  child.stdin.write(Buffer.from([0x70, 0xc3]));
  await new Promise((resolve) => setTimeout(resolve, 100));
  child.stdin.end(Buffer.from([0xa9]));
  const [status] = await new Promise((resolve) => child.on('close', (...result) => resolve(result)));
  assert.equal(status, 0);
});

// A password from a pipe is bounded as a secret file is: what never ends is not read to the end.
// The writer stops at 32 MiB, so a CLI without the bound hashes that and says "no match".
test('a password from standard input: at most 1 MiB', async (t) => {
  const MiB = 1 << 20;
  const long = Buffer.alloc(MiB, 0x61);
  const feed = (command, args, source) => new Promise((resolve) => {
    const child = spawn(process.execPath, [bin, command, ...args], { stdio: ['pipe', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => { stdout += chunk; });
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    child.stdin.on('error', () => {});  // EPIPE once the CLI stops reading
    child.on('close', (status) => resolve({ status, stdout, stderr }));
    if (Buffer.isBuffer(source)) {
      child.stdin.end(source);
      return;
    }
    let written = 0;
    const more = () => {
      while (written < 32 * MiB && !child.stdin.destroyed) {
        written += 64 * 1024;
        if (!child.stdin.write(Buffer.alloc(64 * 1024))) return child.stdin.once('drain', more);
      }
      return child.stdin.end();
    };
    more();
  });
  const phc = argonite.hashSync(long, FAST);
  const cases = [
    ['verify, 1 MiB', 'verify', [phc], long, 0],
    ['verify, 1 MiB and a trailing newline', 'verify', [phc], Buffer.concat([long, Buffer.from('\n')]), 2],
    ['verify, 1 MiB and one byte', 'verify', [phc], Buffer.concat([long, Buffer.from('a')]), 2],
    ['verify, a stream that does not end', 'verify', [phc], 'endless', 2],
    ['hash, a stream that does not end', 'hash', FAST_FLAGS, 'endless', 2],
  ];
  for (const [name, command, args, source, status] of cases) {
    await t.test(name, async () => {
      const run = await feed(command, args, source);
      assert.equal(run.status, status, run.stderr);
      if (status === 2) assert.match(run.stderr, /^argonite: the password on standard input is longer than 1 MiB\n$/);
    });
  }
});

test('a secret from a file or a variable, never from the command line', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'argonite-cli-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const pepper = 'pepper-\u00e9';
  const file = path.join(dir, 'pepper');
  fs.writeFileSync(file, `${pepper}\n`, { mode: 0o600 });
  const env = { ARGONITE_TEST_PEPPER: pepper };
  const secret = Buffer.from(pepper);
  const expected = `${argonite.hashSync('pw', { ...FAST, salt: SALT, secret })}\n`;
  const sources = [['a file, one trailing newline dropped', ['--secret-file', file]],
    ['a variable it names', ['--secret-env', 'ARGONITE_TEST_PEPPER']]];
  for (const [name, flags] of sources) {
    await t.test(name, () => {
      const hashed = cli(['hash', ...FAST_FLAGS, ...SALT_FLAGS, ...flags], 'pw', env);
      assert.equal(hashed.status, 0, hashed.stderr);
      assert.equal(hashed.stdout, expected);
      assert.equal(cli(['verify', expected.trim(), ...flags], 'pw', env).status, 0);
      assert.equal(cli(['verify', expected.trim()], 'pw', env).status, 1);
    });
  }
});

test('a secret file: at most 1 MiB, and not empty', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'argonite-cli-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const phc = argonite.hashSync('pw', FAST);
  const files = [
    ['1 MiB', Buffer.alloc(1 << 20, 0x61), 0],
    ['1 MiB and a trailing newline', Buffer.concat([Buffer.alloc(1 << 20, 0x61), Buffer.from('\n')]), 2,
      /is longer than 1 MiB/],
    ['1 MiB and one byte', Buffer.alloc((1 << 20) + 1, 0x61), 2, /is longer than 1 MiB/],
    ['empty', Buffer.alloc(0), 2, /is empty/],
    ['a newline alone', Buffer.from('\n'), 2, /is empty/],
  ];
  for (const [name, bytes, status, message] of files) {
    await t.test(name, () => {
      const file = path.join(dir, 'pepper');
      fs.writeFileSync(file, bytes);
      const hashed = cli(['hash', ...FAST_FLAGS, ...SALT_FLAGS, '--secret-file', file], 'pw');
      assert.equal(hashed.status, status, hashed.stderr);
      if (status === 0) {
        assert.equal(hashed.stdout, `${argonite.hashSync('pw', { ...FAST, salt: SALT, secret: bytes })}\n`);
        assert.equal(cli(['verify', hashed.stdout.trim(), '--secret-file', file], 'pw').status, 0);
      } else {
        assert.match(hashed.stderr, message);
        // verify reads the secret the same way, before it looks at the password.
        const verified = cli(['verify', phc, '--secret-file', file], 'pw');
        assert.equal(verified.status, 2);
        assert.match(verified.stderr, message);
      }
    });
  }
});

test('hash and verify take the bytes of standard input as they are', async (t) => {
  const inputs = [['latin1 "café"', Buffer.from('café', 'latin1')], ['bytes of no encoding', Buffer.from([0xff, 0xfe, 0x00, 0xc3, 0x28])],
    ['UTF-8', Buffer.from('pé')]];
  for (const [name, bytes] of inputs) {
    await t.test(name, () => {
      const hashed = cli(['hash', ...FAST_FLAGS, ...SALT_FLAGS], bytes);
      assert.equal(hashed.status, 0, hashed.stderr);
      assert.equal(hashed.stdout, `${argonite.hashSync(bytes, { ...FAST, salt: SALT })}\n`);
      const phc = hashed.stdout.trim();
      const verified = cli(['verify', phc], bytes);
      assert.equal(verified.status, 0, verified.stderr);
      assert.equal(cli(['verify', phc], Buffer.concat([bytes, Buffer.from('x')])).status, 1);
    });
  }
});

test('verify exit statuses', async (t) => {
  const phc = argonite.hashSync('pw', FAST);
  const cases = [
    ['a match', [phc], 'pw\n', 0, ''],
    ['no match', [phc], 'nope', 1, ''],
    ['a string that does not parse', ['nope'], 'pw', 2, /Invalid hashed password/],
    ['costs above a cap', [phc.replace('m=8', 'm=4194304')], 'pw', 2, /maxMemoryCost/],
    ['a cap from a flag', [phc, '--max-memory-cost', '4'], 'pw', 2, /maxMemoryCost 4/],
    ['no stored string', [], 'pw', 2, /Usage: argonite verify/],
    ['an empty standard input', [phc], '', 2, /^argonite: no password given\n$/],
  ];
  for (const [name, args, input, status, stderr] of cases) {
    await t.test(name, () => {
      const run = cli(['verify', ...args], input);
      assert.equal(run.status, status, run.stderr);
      if (typeof stderr === 'string') assert.equal(run.stderr, stderr);
      else assert.match(run.stderr, stderr);
    });
  }
});

test('hash and verify try a call refused as busy again', () => {
  const preload = path.join(__dirname, 'fixtures', 'busy_twice.cjs');
  const run = (args, input) => spawnSync(process.execPath, ['--require', preload, bin, ...args],
    { input, encoding: 'utf8' });
  const hashed = run(['hash', ...FAST_FLAGS], 'pw');
  assert.equal(hashed.status, 0, hashed.stderr);
  assert.equal(argonite.verifySync(hashed.stdout.trim(), 'pw'), true);
  const verified = run(['verify', hashed.stdout.trim()], 'pw');
  assert.equal(verified.status, 0, verified.stderr);
});

// A terminal through util-linux `script`: answers are typed after their prompt shows.
function inTerminal(args, answers) {
  return new Promise((resolve) => {
    const command = [process.execPath, bin, ...args].map((a) => `'${a}'`).join(' ');
    const child = spawn('script', ['-qec', command, '/dev/null'], { stdio: 'pipe' });
    let out = '';
    let next = 0;
    const type = async (chunks) => {
      for (const [i, chunk] of [chunks].flat().entries()) {
        if (i > 0) await new Promise((r) => setTimeout(r, 100));
        child.stdin.write(chunk);
      }
    };
    child.stdout.on('data', (data) => {
      out += data;
      if (next < answers.length && out.includes(answers[next][0])) type(answers[next++][1]);
    });
    // A prompt that never comes (or an answer never taken) ends the child, not the suite.
    const timer = setTimeout(() => child.kill(), 20000);
    child.on('close', (status) => {
      clearTimeout(timer);
      resolve({ status, out });
    });
  });
}

const noScript = spawnSync('script', ['--version']).status !== 0 && 'util-linux script is not installed';

test('password from a terminal, not echoed', { skip: noScript }, async (t) => {
  await t.test('hash asks twice', async () => {
    const { status, out } = await inTerminal(['hash', ...FAST_FLAGS], [['Password: ', 's3cret\r'], ['Again: ', 's3cret\r']]);
    assert.equal(status, 0, out);
    assert.doesNotMatch(out, /s3cret/);
    const phc = out.match(/\$argon2id\$\S+/)[0];
    assert.equal(argonite.verifySync(phc, 's3cret'), true);
  });
  await t.test('two different answers', async () => {
    const { status, out } = await inTerminal(['hash'], [['Password: ', 'one\r'], ['Again: ', 'two\r']]);
    assert.equal(status, 2);
    assert.match(out, /the two passwords differ/);
  });
  await t.test('a character whose bytes arrive in separate reads', async () => {
    const e = Buffer.from('é');
    const typed = [Buffer.from([0x70, e[0]]), Buffer.from([e[1], 0x0d])];
    const { status, out } = await inTerminal(['hash', ...FAST_FLAGS], [['Password: ', typed], ['Again: ', typed]]);
    assert.equal(status, 0, out);
    assert.equal(argonite.verifySync(out.match(/\$argon2id\$\S+/)[0], 'pé'), true);
  });
  await t.test('an empty line', async () => {
    const { status, out } = await inTerminal(['hash'], [['Password: ', '\r']]);
    assert.equal(status, 2);
    assert.match(out, /no password given/);
  });
  await t.test('verify, with a backspace typed: "match" on the terminal', async () => {
    const phc = argonite.hashSync('pw', FAST);
    const { status, out } = await inTerminal(['verify', phc], [['Password: ', 'px\x7fw\r']]);
    assert.equal(status, 0, out);
    assert.match(out, /^match\r?$/m);
  });
  await t.test('verify of a wrong password: "no match" on the terminal', async () => {
    const phc = argonite.hashSync('pw', FAST);
    const { status, out } = await inTerminal(['verify', phc], [['Password: ', 'nope\r']]);
    assert.equal(status, 1, out);
    assert.match(out, /^no match\r?$/m);
  });
});

test('options the engine refuses are its own error', () => {
  // The command reports exactly what the library says.
  const error = throwsError(() => argonite.hashSync('pw', { outputLen: 1025 }), 'GenericFailure');
  const run = cli(['hash', '-l', '1025'], 'pw');
  assert.equal(run.stderr, `argonite: ${error.message} (GenericFailure)\n`);
});
