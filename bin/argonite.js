#!/usr/bin/env node
'use strict';
// The argonite command line: hash, verify, inspect, needs-rehash, calibrate, bench.
const { parseArgs } = require('node:util');
const { spawnSync } = require('node:child_process');
const { StringDecoder } = require('node:string_decoder');
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..');
const EXIT_ERROR = 2;
const LIMITS = require('../lib/phc-limits');
const { tooLarge, retryWhileBusy } = require('../lib/memory-refusals');

const HELP = {
  main: `Usage: argonite <command> [options]

Commands:
  hash          hash a password into a PHC string
  verify        check a password against a PHC string (exit 0: match, 1: no match, 2: error)
  inspect       print the settings of a PHC string as JSON
  needs-rehash  whether a PHC string is weaker than a policy (exit 0: yes, 1: no, 2: error)
  calibrate     find options that hash in about a target time on this machine
  bench         run the benchmark against other Argon2 packages (source checkout)
  build-native  build the native addon from this installed package (needs cmake and a
                C++20 compiler), where no prebuilt binary fits

  --version     print the version of argonite
  --help        this help

The password is read from the terminal without echo, or from standard input when that is
not a terminal (at most 1 MiB; one trailing newline is dropped); an empty password is refused. A secret
(pepper) never goes on the command line, where other users see it in the process list:
hash and verify read it from a file (--secret-file) or from an environment variable they
are given the name of (--secret-env). Run "argonite <command> --help" for more.
`,
  hash: `Usage: argonite hash [options]

Prints the PHC string of the password.

      --profile <name>        rfc9106High, rfc9106Low or default; the flags below change it
  -m, --memory-cost <KiB>     memory, at least 8 × parallelism (default 19456, 19 MiB)
  -t, --time-cost <n>         passes, at least 1 (default 2)
  -p, --parallelism <n>       lanes, 1 to 16777215 (default 1)
  -l, --output-len <bytes>    hash length, ${LIMITS.minHashBytes} to ${LIMITS.maxHashBytes} (default 32)
  -a, --algorithm <name>      argon2id, argon2i or argon2d (default argon2id)
      --argon2-version <n>    19 or 16 (default 19)
      --salt <base64>         a fixed salt of ${LIMITS.minSaltBytes} to ${LIMITS.maxSaltBytes} bytes (default: 16 random bytes)
      --secret-file <path>    the secret (pepper) from this file, one trailing newline dropped
      --secret-env <name>     the secret from the environment variable of this name
  -h, --help                  this help
`,
  'build-native': `Usage: argonite build-native

Builds the native addon from the sources this installed package carries, with CMake and the
C++20 compiler on PATH, and prints where it went: the package's build/Release/ when the
package's folder can be written, else $XDG_CACHE_HOME/argonite/<version>/<target>/
(~/.cache/... by default). The loader takes that build before the prebuilt binary from then
on. Needed only where no prebuilt binary fits (see docs/deploying.md).

  -h, --help   this help
`,
  verify: `Usage: argonite verify <phc> [options]

Checks the password against the stored PHC string. Exit status 0 when it matches, 1 when it
does not, 2 on an error (a string that does not parse, a cost above a limit). On a terminal,
"match" or "no match" is also printed on standard error.

      --max-memory-cost <KiB>   refuse a stored string with more memory (default 262144)
      --max-time-cost <n>       refuse a stored string with more passes (default 16)
      --max-parallelism <n>     refuse a stored string with more lanes (default 16)
      --secret-file <path>      the secret (pepper) from this file, one trailing newline dropped
      --secret-env <name>       the secret from the environment variable of this name
  -h, --help                    this help
`,
  inspect: `Usage: argonite inspect <phc>

Prints the settings of the stored PHC string as JSON: id, algorithm, version, versionNumber,
memoryCost, timeCost, parallelism, saltLength, hashLength. Exit status 2 for a string that
verify could never accept.

  -h, --help   this help
`,
  'needs-rehash': `Usage: argonite needs-rehash <phc> [policy options]

Whether the stored PHC string is weaker than the policy in any respect (another algorithm, an
older version, less memory, fewer passes, a shorter hash or salt; other lanes when the policy
names them), or with --any-difference differs from it in any. Exit status 0 when a rehash is
advised: the options to hash again with as JSON on standard output (never lower than the
stored hash, unless --any-difference; a "salt" in Base64 where hash's own 16 random bytes
would not do), one line per reason on standard error; 1 when not; 2 on an error. The policy
defaults to what hash uses by default.

      --profile <name>        rfc9106High, rfc9106Low or default (lanes compared too)
  -m, --memory-cost <KiB>     at least this much memory (default 19456)
  -t, --time-cost <n>         at least this many passes (default 2)
  -p, --parallelism <n>       exactly this many lanes (default: not compared)
  -l, --output-len <bytes>    a hash at least this long (default 32)
  -a, --algorithm <name>      argon2id, argon2i or argon2d (default argon2id)
      --argon2-version <n>    at least this version, 19 or 16 (default 19)
      --salt-length <bytes>   a salt at least this long, at most ${LIMITS.maxSaltBytes} (default 16)
      --any-difference        advise a rehash on any difference, stronger fields too
      --json                  one JSON object on standard output: {"reasons", "options"}
  -h, --help                  this help
`,
  calibrate: `Usage: argonite calibrate [options]

Measures this machine and prints, as JSON, options that hash in about the target time.
Memory grows first, up to the maximum or to the largest memory cost that runs here (a memory
limit); then passes are added. Nothing below hash's own default (19456 KiB, 2 passes) is
proposed unless the minimums below are lowered. Each step times several hashes and goes by
their median; its progress line on stderr shows the median and the fastest and slowest sample.

      --target-ms <ms>          time one hash should take (default 250)
      --max-memory-cost <KiB>   the most memory to use (default 65536, 64 MiB)
      --min-memory-cost <KiB>   the least memory to propose (default 19456, or the maximum)
      --min-time-cost <n>       the fewest passes to propose (default 2)
  -p, --parallelism <n>         lanes (default 1)
      --samples <n>             hashes timed per step (default 5)
  -h, --help                    this help
`,
  bench: `Usage: argonite bench [-- arguments for the benchmark]

Runs "npm run bench" in a source checkout of argonite whose peers (the argon2 and
hash-wasm packages) are installed.

  -h, --help   this help
`,
};

class UsageError extends Error {}

function parse(command, args, options, positionals = 0) {
  let parsed;
  try {
    parsed = parseArgs({ args, options: { ...options, help: { type: 'boolean', short: 'h' } },
      allowPositionals: positionals > 0, strict: true });
  } catch (error) {
    throw new UsageError(`${error.message}\n\n${HELP[command]}`);
  }
  if (parsed.values.help) {
    process.stdout.write(HELP[command]);
    process.exit(0);
  }
  if (parsed.positionals.length !== positionals) throw new UsageError(HELP[command]);
  return parsed;
}

// The most a password from standard input or a secret file may hold.
const MAX_INPUT_BYTES = 1 << 20;

function whole(values, name) {
  const value = values[name];
  if (value === undefined) return undefined;
  if (!/^[0-9]+$/.test(value) || Number(value) > 0xffffffff) {
    throw new UsageError(`--${name} needs a whole number, got "${value}"`);
  }
  return Number(value);
}

// At most MAX_INPUT_BYTES, as a secret file: a stream that never ends (cat /dev/zero) is not
// read into memory until the process is killed.
function readStdin() {
  const chunks = [];
  let length = 0;
  return new Promise((resolve, reject) => {
    process.stdin.on('data', (chunk) => {
      chunks.push(chunk);
      length += chunk.length;
      if (length <= MAX_INPUT_BYTES) return;
      process.stdin.destroy();
      for (const read of chunks) read.fill(0);
      reject(new Error('the password on standard input is longer than 1 MiB'));
    });
    process.stdin.on('end', () => {
      let bytes = Buffer.concat(chunks);
      for (const read of chunks) read.fill(0);
      if (bytes.at(-1) === 0x0a) bytes = bytes.subarray(0, bytes.at(-2) === 0x0d ? -2 : -1);
      if (bytes.length === 0) reject(new Error('no password given'));
      else resolve(bytes);
    });
    process.stdin.on('error', reject);
  });
}

// Reads a line from the terminal in raw mode, so nothing is echoed.
function readHidden(prompt) {
  const input = process.stdin;
  // Echo goes off before the prompt shows: an answer typed as soon as it shows is not echoed.
  input.setRawMode(true);
  process.stderr.write(prompt);
  input.resume();
  // One decoder for the whole line: a character's bytes may come in separate reads.
  const decoder = new StringDecoder('utf8');
  return new Promise((resolve, reject) => {
    let typed = [];
    const finish = (settle) => {
      input.setRawMode(false);
      input.pause();
      input.removeListener('data', onData);
      process.stderr.write('\n');
      settle();
    };
    function onData(chunk) {
      for (const ch of decoder.write(chunk)) {
        if ((ch === '\r' || ch === '\n') && typed.length === 0) return finish(() => reject(new Error('no password given')));
        if (ch === '\r' || ch === '\n') return finish(() => resolve(Buffer.from(typed.join(''))));
        if (ch === '\u0003') return finish(() => reject(Object.assign(new Error('interrupted'), { exitCode: 130 })));
        if (ch === '\u0004' && typed.length === 0) return finish(() => reject(new Error('no password given')));
        if (ch === '\u007f' || ch === '\b') typed = typed.slice(0, -1);
        else if (ch >= ' ') typed.push(ch);
      }
      return undefined;
    }
    input.on('data', onData);
  });
}

async function password({ confirm }) {
  if (!process.stdin.isTTY) return readStdin();
  const first = await readHidden('Password: ');
  if (confirm && !first.equals(await readHidden('Again: '))) throw new Error('the two passwords differ');
  return first;
}

const SECRET_FLAGS = { 'secret-file': { type: 'string' }, 'secret-env': { type: 'string' } };

// At most MAX_INPUT_BYTES + 1 bytes of the file: enough to tell that it is too long, and a
// device that never ends (/dev/zero) is not read to the end.
function readBounded(file) {
  const buffer = Buffer.alloc(MAX_INPUT_BYTES + 1);
  let length = 0;
  const fd = fs.openSync(file, 'r');
  try {
    while (length < buffer.length) {
      const n = fs.readSync(fd, buffer, length, buffer.length - length, null);
      if (n === 0) break;
      length += n;
    }
  } finally {
    fs.closeSync(fd);
  }
  return buffer.subarray(0, length);
}

// The secret from the file or the variable the flags name, or undefined for none. An empty one
// is refused: it would silently mean no secret.
function secret(values) {
  const file = values['secret-file'];
  const name = values['secret-env'];
  if (file !== undefined && name !== undefined) throw new UsageError('give one of --secret-file and --secret-env');
  if (file !== undefined) {
    let bytes;
    try {
      bytes = readBounded(file);
    } catch (error) {
      throw new Error(`cannot read --secret-file ${file}: ${error.code ?? error.message}`);
    }
    if (bytes.length > MAX_INPUT_BYTES) {
      bytes.fill(0);
      throw new Error(`--secret-file ${file} is longer than 1 MiB`);
    }
    if (bytes.at(-1) === 0x0a) bytes = bytes.subarray(0, bytes.at(-2) === 0x0d ? -2 : -1);
    if (bytes.length === 0) throw new Error(`--secret-file ${file} is empty`);
    return bytes;
  }
  if (name !== undefined) {
    if (!Object.hasOwn(process.env, name)) throw new Error(`the environment variable ${name} is not set`);
    if (process.env[name] === '') throw new Error(`the environment variable ${name} is empty`);
    return Buffer.from(process.env[name]);
  }
  return undefined;
}

const ALGORITHMS = { argon2d: 0, argon2i: 1, argon2id: 2 };
const VERSIONS = { 16: 0, 19: 1 };
// A name's entry in a table, never one inherited from Object.prototype ("__proto__", "toString").
const lookup = (table, name) => (Object.hasOwn(table, name) ? table[name] : undefined);

const SETTING_FLAGS = {
  profile: { type: 'string' },
  'memory-cost': { type: 'string', short: 'm' },
  'time-cost': { type: 'string', short: 't' },
  parallelism: { type: 'string', short: 'p' },
  'output-len': { type: 'string', short: 'l' },
  algorithm: { type: 'string', short: 'a' },
  'argon2-version': { type: 'string' },
};

// The profile the flags name, with the other setting flags over it.
function settings(values) {
  const options = {};
  if (values.profile !== undefined) {
    const chosen = lookup(require('../tools').profiles, values.profile);
    if (chosen === undefined) throw new UsageError(`unknown profile "${values.profile}" (rfc9106High, rfc9106Low or default)`);
    Object.assign(options, chosen);
  }
  for (const [flag, name] of [['memory-cost', 'memoryCost'], ['time-cost', 'timeCost'], ['parallelism', 'parallelism'],
    ['output-len', 'outputLen']]) {
    const value = whole(values, flag);
    if (value !== undefined) options[name] = value;
  }
  if (values.algorithm !== undefined) {
    options.algorithm = lookup(ALGORITHMS, values.algorithm);
    if (options.algorithm === undefined) throw new UsageError(`unknown algorithm "${values.algorithm}"`);
  }
  if (values['argon2-version'] !== undefined) {
    options.version = lookup(VERSIONS, values['argon2-version']);
    if (options.version === undefined) throw new UsageError('--argon2-version is 19 or 16');
  }
  return options;
}

async function hashCommand(args) {
  const { values } = parse('hash', args, { ...SETTING_FLAGS, salt: { type: 'string' }, ...SECRET_FLAGS });
  const options = settings(values);
  if (values.salt !== undefined) {
    if (!/^[A-Za-z0-9+/]+={0,2}$/.test(values.salt)) throw new UsageError('--salt takes Base64');
    options.salt = Buffer.from(values.salt, 'base64');
  }
  options.secret = secret(values);
  const { hash } = require('..');
  const typed = await password({ confirm: true });
  let phc;
  try {
    phc = await retryWhileBusy(() => hash(typed, options));
  } catch (error) {
    // Block memory that cannot be had: the library's own message, after what asked for it.
    if (tooLarge(error)) {
      const what = values.profile !== undefined ? `profile ${values.profile} needs` : 'the options need';
      error.message = `${what} ${options.memoryCost ?? 19456} KiB of block memory in one piece, more than this ` +
        `process can have (a 32-bit process, the WebAssembly build, a memory limit): ${error.message}`;
    }
    throw error;
  }
  process.stdout.write(`${phc}\n`);
  return 0;
}

async function verifyCommand(args) {
  const { values, positionals } = parse('verify', args, {
    'max-memory-cost': { type: 'string' },
    'max-time-cost': { type: 'string' },
    'max-parallelism': { type: 'string' },
    ...SECRET_FLAGS,
  }, 1);
  const limits = {
    maxMemoryCost: whole(values, 'max-memory-cost'),
    maxTimeCost: whole(values, 'max-time-cost'),
    maxParallelism: whole(values, 'max-parallelism'),
  };
  const options = { secret: secret(values) };
  const { verifyWithLimits } = require('../tools');
  const typed = await password({ confirm: false });
  let match;
  try {
    match = await retryWhileBusy(() => verifyWithLimits(positionals[0], typed, limits, options));
  } catch (error) {
    if (error.limit) {
      const flag = error.limit.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`);
      error.message += `; --${flag} raises the cap`;
    }
    throw error;
  }
  if (process.stderr.isTTY) process.stderr.write(match ? 'match\n' : 'no match\n');
  return match ? 0 : 1;
}

function inspectCommand(args) {
  const { positionals } = parse('inspect', args, {}, 1);
  process.stdout.write(`${JSON.stringify(require('../tools').inspect(positionals[0]))}\n`);
  return 0;
}

function needsRehashCommand(args) {
  const { values, positionals } = parse('needs-rehash', args, { ...SETTING_FLAGS, 'salt-length': { type: 'string' },
    'any-difference': { type: 'boolean' }, json: { type: 'boolean' } }, 1);
  const policy = settings(values);
  const saltLength = whole(values, 'salt-length');
  if (saltLength !== undefined) policy.saltLength = saltLength;
  if (values['any-difference']) policy.anyDifference = true;
  const { rehashReasons, rehashOptions } = require('../tools');
  const reasons = rehashReasons(positionals[0], policy);
  // The salt as hash --salt takes it.
  const options = reasons.length === 0 ? null : rehashOptions(positionals[0], policy);
  if (options?.salt) options.salt = options.salt.toString('base64');
  if (values.json) process.stdout.write(`${JSON.stringify({ reasons, options })}\n`);
  else if (options) {
    process.stderr.write(`${reasons.join('\n')}\n`);
    process.stdout.write(`${JSON.stringify(options)}\n`);
  }
  return reasons.length === 0 ? 1 : 0;
}

async function calibrateCommand(args) {
  const { values } = parse('calibrate', args, {
    'target-ms': { type: 'string' },
    'max-memory-cost': { type: 'string' },
    'min-memory-cost': { type: 'string' },
    'min-time-cost': { type: 'string' },
    parallelism: { type: 'string', short: 'p' },
    samples: { type: 'string' },
  });
  const { calibrate } = require('../tools');
  const tty = process.stderr.isTTY;
  const { options, ms, memoryRefused } = await calibrate({
    targetMs: whole(values, 'target-ms'),
    maxMemoryCost: whole(values, 'max-memory-cost'),
    minMemoryCost: whole(values, 'min-memory-cost'),
    minTimeCost: whole(values, 'min-time-cost'),
    parallelism: whole(values, 'parallelism'),
    samples: whole(values, 'samples'),
    onProgress: (step) => {
      const line = `measuring: m=${step.memoryCost} t=${step.timeCost} p=${step.parallelism}: ${step.ms.toFixed(1)} ms ` +
        `(median of ${step.samples}, ${step.min.toFixed(1)} to ${step.max.toFixed(1)})`;
      process.stderr.write(tty ? `\r\x1b[K${line}` : `${line}\n`);
    },
  });
  if (tty) process.stderr.write('\n');
  if (memoryRefused) {
    process.stderr.write(`memory cost ${memoryRefused.refused} is too large here (memory cost is too large); ` +
      `stepped back to ${memoryRefused.largestRan}, the largest that ran\n`);
  }
  process.stderr.write(`one hash takes about ${ms.toFixed(0)} ms with:\n`);
  process.stdout.write(`${JSON.stringify(options)}\n`);
  return 0;
}

function benchCommand(args) {
  const dashes = args.indexOf('--');
  parse('bench', dashes >= 0 ? args.slice(0, dashes) : args, {});
  const manifest = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));
  const missing = ['argon2', 'hash-wasm'].filter((name) => {
    try {
      require.resolve(name, { paths: [root, path.join(root, 'bench')] });
      return false;
    } catch {
      return true;
    }
  });
  if (!fs.existsSync(path.join(root, 'bench'))) {
    throw new Error('the benchmark comes with a source checkout of argonite, not with the installed package');
  }
  if (!manifest.scripts?.bench) throw new Error(`no "bench" script in ${path.join(root, 'package.json')}`);
  if (missing.length) {
    throw new Error(`the benchmark's peers are not installed (${missing.join(', ')}): ` +
      `"npm run bench" in ${root} installs them into bench/ and runs it`);
  }
  const npm = process.platform === 'win32' ? 'npm.cmd' : 'npm';
  const run = spawnSync(npm, ['run', 'bench', ...(dashes >= 0 ? ['--', ...args.slice(dashes + 1)] : [])],
    { cwd: root, stdio: 'inherit' });
  if (run.error) throw run.error;
  return run.status ?? EXIT_ERROR;
}

// The build goes where the resolver looks (lib/binding.js): the package's build/Release when its
// folder can be written, else the user's cache folder for this version and target.
function buildNativeCommand(args) {
  const { values } = parseArgs({ args, options: { help: { type: 'boolean', short: 'h' } }, strict: true });
  if (values.help) {
    process.stdout.write(HELP['build-native']);
    return 0;
  }
  const resolver = require('../lib/binding');
  const packageDir = resolver.packageRoot();
  if (resolver.inZipArchive(packageDir)) throw new Error(`${resolver.UNPLUG}, then, where no prebuilt binary fits, this command again`);
  let out = path.join(packageDir, 'build', 'Release');
  let buildDir = path.join(packageDir, 'build', 'cmake');
  try {
    fs.mkdirSync(out, { recursive: true });
    fs.accessSync(out, fs.constants.W_OK);
  } catch {
    const user = resolver.userBuildDir();
    if (!user) throw new Error(`${packageDir} cannot be written, and there is no cache folder to build into (HOME or XDG_CACHE_HOME)`);
    out = user;
    buildDir = path.join(user, 'cmake');
  }
  process.stderr.write(`argonite: building the native addon of ${packageDir} into ${out}\n`);
  const build = spawnSync(process.execPath, [path.join(packageDir, 'scripts', 'build.js'), '--no-tests',
    '--out', out, '--build-dir', buildDir], { stdio: 'inherit' });
  if (build.error) throw build.error;
  if (build.status !== 0) return build.status ?? EXIT_ERROR;
  const file = path.join(out, 'argonite.node');
  // Loaded in a fresh process, as the next require('argonite') will.
  const check = spawnSync(process.execPath, ['-e', 'const r = require(process.argv[1]); r.load({ native: true }); console.log(r.state.file)',
    path.join(packageDir, 'lib', 'binding.js')], { encoding: 'utf8', env: { ...process.env, ARGONITE_WASM: '' } });
  if (check.status !== 0 || check.stdout.trim() !== file) {
    throw new Error(`built ${file}, but the loader takes ${check.stdout.trim() || 'nothing'}: ${check.stderr.trim()}`);
  }
  process.stdout.write(`argonite: built ${file}; require('argonite') loads it from now on\n`);
  return 0;
}

const COMMANDS = { 'build-native': buildNativeCommand, hash: hashCommand, verify: verifyCommand, inspect: inspectCommand, 'needs-rehash': needsRehashCommand,
  calibrate: calibrateCommand, bench: benchCommand };

async function main(argv) {
  const [command, ...args] = argv;
  if (command === '--version') {
    process.stdout.write(`${JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8')).version}\n`);
    return 0;
  }
  // Asked for, the help goes to standard output; without a command it is a usage error.
  if (command === undefined) throw new UsageError(HELP.main);
  if (command === '--help' || command === '-h' || command === 'help') {
    process.stdout.write(HELP.main);
    return 0;
  }
  if (!Object.hasOwn(COMMANDS, command)) throw new UsageError(`unknown command "${command}"\n\n${HELP.main}`);
  return COMMANDS[command](args);
}

main(process.argv.slice(2)).then((code) => {
  process.exitCode = code;
}, (error) => {
  const code = error.code ? ` (${error.code})` : '';
  process.stderr.write(`argonite: ${error.message}${code}\n`);
  process.exitCode = error.exitCode ?? EXIT_ERROR;
});
