'use strict';
// Shared fixtures for the JavaScript suites: the addon, cheap costs, error matching,
// B64 through Node's Buffer, and the reference `argon2` command as an oracle.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const argonite = require('../..');

// The cheapest valid configuration: 8 KiB, one pass, one lane.
const FAST = Object.freeze({ memoryCost: 8, timeCost: 1 });
const SALT = Buffer.from('saltsalt16bytes!');

// The stored string's B64: standard alphabet, padding stripped.
function b64(bytes) {
  return Buffer.from(bytes).toString('base64').replace(/=+$/, '');
}

function unb64(text) {
  return Buffer.from(text, 'base64');
}

// Splits a PHC string the system wrote (all five fields).
function phcFields(phc) {
  const [empty, id, version, params, salt, hash, ...rest] = phc.split('$');
  assert.equal(empty, '');
  assert.deepEqual(rest, []);
  return { id, version, params, salt, hash };
}

// Asserts that `fn` throws a plain Error with this code and message (string: exact; RegExp).
function throwsError(fn, code, message) {
  let thrown;
  assert.throws(fn, (error) => {
    thrown = error;
    return true;
  });
  assert.equal(Object.getPrototypeOf(thrown), Error.prototype, `not a plain Error: ${thrown}`);
  assert.equal(thrown.code, code, `code of "${thrown.message}"`);
  if (message instanceof RegExp) assert.match(thrown.message, message);
  else if (message !== undefined) assert.equal(thrown.message, message);
  return thrown;
}

// The reference command-line tool (Debian's argon2), or null when it is not installed.
// A Windows process (under wine) cannot start it.
const CLI = process.platform === 'win32' ? null
  : ['/usr/bin/argon2', '/usr/local/bin/argon2'].find((p) => fs.existsSync(p)) ?? null;
const skipWithoutCli = CLI ? false : 'the argon2 command-line tool is not installed';

const CLI_TYPE = ['-d', '-i', '-id'];
const CLI_VERSION = ['10', '13'];

// Runs the tool with the same settings an options object would give; `salt` must be ASCII
// (the tool takes it as an argument). mode 'e' gives the PHC string, 'r' the raw bytes.
function cli(password, { salt, algorithm = 2, version = 1, memoryCost = 19456, timeCost = 2,
  parallelism = 1, outputLen = 32 }, mode) {
  const args = [salt, CLI_TYPE[algorithm], '-t', String(timeCost), '-k', String(memoryCost),
    '-p', String(parallelism), '-l', String(outputLen), '-v', CLI_VERSION[version], `-${mode}`];
  const run = spawnSync(CLI, args, { input: Buffer.from(password), encoding: 'utf8' });
  assert.equal(run.status, 0, `argon2 ${args.join(' ')}: ${run.stderr}${run.stdout}`);
  return run.stdout.trim();
}

// The suite also runs against the WebAssembly build (ARGONITE_WASM=1, scripts/test.js suite
// "wasm"); a test that cannot hold there is skipped with its reason.
const underWasm = (reason) => (process.env.ARGONITE_WASM === '1' ? `WebAssembly build: ${reason}` : false);

// Builds a checkout may lack (the set-up command builds the addon alone; npm test makes the
// rest before the JavaScript suite). A test that needs one skips with this reason.
const root = path.resolve(__dirname, '..', '..');
const BUILDS = {
  prebuild: { files: [`prebuilds/${process.platform}-${process.arch}/argonite.node`], name: 'prebuild', make: 'npm run prebuild' },
  wasm: { files: ['build/wasm/argonite.wasm', 'prebuilds/wasm32/argonite.wasm'], name: 'WebAssembly build', make: 'node scripts/build-wasm.js' },
  test: { files: ['build/Test/argonite_copying.node'], name: 'test-only build of the addon', make: 'node scripts/build.js' },
};
function missingBuild(kind) {
  const { files, name, make } = BUILDS[kind];
  return files.some((file) => fs.existsSync(path.join(root, file))) ? false : `no ${name}: run ${make}`;
}

// A peer module (npm argon2) as an oracle: { peer, skipWithoutPeer }, the module or null with the
// reason it cannot serve here. A peer built for another runtime may crash the process that loads
// it (a segmentation fault, not an exception), so a child of this runtime loads it first and makes
// one hash and verify with it; only then does this process load it. One probe per process.
const emulator = (process.env.ARGONITE_TEST_EMULATOR ?? '').split(' ').filter(Boolean);
const probed = new Map();
function loadPeer(name = 'argon2') {
  if (probed.has(name)) return probed.get(name);
  const result = probePeer(name);
  probed.set(name, result);
  return result;
}

function probePeer(name) {
  const runtime = typeof globalThis.Deno === 'object' ? `Deno ${globalThis.Deno.version.deno}`
    : process.versions.bun ? `Bun ${process.versions.bun}` : `Node ${process.version}`;
  const label = path.isAbsolute(name) ? name : `npm ${name}`;
  const skip = (why) => ({ peer: null, skipWithoutPeer: `${label} cannot serve in ${runtime}: ${why}` });
  let file;
  try {
    file = require.resolve(name);
  } catch {
    return skip('not installed (npm install)');
  }
  const fixture = path.join(__dirname, 'fixtures', 'peer_probe.cjs');
  const [command, ...prefix] = [...emulator, process.execPath];
  const args = typeof globalThis.Deno === 'object' ? ['run', '--allow-all', fixture, file] : [fixture, file];
  const child = spawnSync(command, [...prefix, ...args], { encoding: 'utf8', timeout: 120000, killSignal: 'SIGKILL' });
  if (child.error) return skip(`the probe did not run (${child.error.code ?? child.error.message})`);
  if (child.status !== 0) {
    const said = child.stderr.trim().split('\n').filter(Boolean).pop();
    return skip(`its probe ${child.signal ? `was killed by ${child.signal}` : `exited ${child.status}`}` +
      `${said ? ` (${said})` : ''}`);
  }
  try {
    return { peer: require(file), skipWithoutPeer: false };
  } catch (error) {
    return skip(`it does not load (${error.code ?? error.message})`);
  }
}

const cliEncoded = (password, settings) => cli(password, settings, 'e');
const cliRaw = (password, settings) => Buffer.from(cli(password, settings, 'r'), 'hex');

// The environment for programs other than this Node (peers, Bun, Deno): without what the
// sanitizer suite preloads into Node, which is not theirs to load.
const foreignEnv = Object.fromEntries(Object.entries(process.env)
  .filter(([name]) => name !== 'NODE_OPTIONS' && name !== 'LD_PRELOAD'));

// argon2-cffi (Debian's python3-argon2) and PHP's password_* functions, run as programs.
const peerRun = (command, args, options = {}) => spawnSync(command, args, { env: foreignEnv, ...options });
const PYTHON = ['/usr/bin/python3', 'python3'].find((cmd) => peerRun(cmd, ['-c', 'import argon2']).status === 0);
const skipWithoutCffi = !PYTHON && 'argon2-cffi is not installed (Debian: python3-argon2)';
const skipWithoutPhp = peerRun('php', ['-r', 'exit(defined("PASSWORD_ARGON2ID") ? 0 : 1);']).status !== 0 &&
  'PHP with Argon2 is not installed (Debian: php-cli)';

// This package's own command line in a child process: its exit status and output as text.
const ARGONITE_BIN = path.resolve(__dirname, '..', '..', 'bin', 'argonite.js');
const argoniteCommand = (args, input, env) => spawnSync(process.execPath, [ARGONITE_BIN, ...args],
  { input, encoding: 'utf8', env: env && { ...process.env, ...env } });
const FAST_FLAGS = ['--memory-cost', '8', '--time-cost', '1'];
const SALT_FLAGS = ['--salt', SALT.toString('base64')];

module.exports = {
  argonite, FAST, SALT, b64, unb64, phcFields, throwsError,
  skipWithoutCli, cliEncoded, cliRaw, underWasm, missingBuild, loadPeer, foreignEnv,
  peerRun, PYTHON, skipWithoutCffi, skipWithoutPhp, ARGONITE_BIN, argoniteCommand, FAST_FLAGS, SALT_FLAGS,
};
