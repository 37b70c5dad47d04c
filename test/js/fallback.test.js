'use strict';
// When no native addon loads, the WebAssembly build takes over and the process is told once,
// with why and what to do, in Node, Bun and Deno; asked for with ARGONITE_WASM=1 it is silent.
// Deno without --allow-ffi is told that flag.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { foreignEnv, missingBuild } = require('./helpers');

const root = path.resolve(__dirname, '..', '..');
const fixture = path.join(__dirname, 'fixtures', 'fallback_warning.cjs');
const noWasm = missingBuild('wasm');
const emulated = (process.env.ARGONITE_TEST_EMULATOR ?? '') !== '' && 'the other runtimes run on the host only';

// This runtime, and the cached Bun and Deno (scripts/runtimes.js fetches them).
const cached = (name, exe) => {
  const file = path.join(root, '.cache', 'runtimes', name, exe);
  return fs.existsSync(file) ? file : null;
};
const self = typeof globalThis.Deno === 'object' ? 'deno' : process.versions.bun ? 'bun' : 'node';
const RUNTIMES = [
  { name: 'node', exe: self === 'node' ? process.execPath : null, args: [] },
  { name: 'bun', exe: self === 'bun' ? process.execPath : cached('bun', 'bin/bun'), args: [] },
  { name: 'deno', exe: self === 'deno' ? process.execPath : cached('deno', 'deno'),
    args: ['run', '--allow-read', '--allow-ffi', '--allow-env'] },
];

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'argonite-fallback-'));
test.after(() => fs.rmSync(work, { recursive: true, force: true }));
const missing = path.join(work, 'missing.node');
const broken = path.join(work, 'broken.node');
fs.writeFileSync(broken, 'not an addon');

function run({ exe, args }, file, env = {}) {
  const base = exe === process.execPath ? process.env : foreignEnv;
  const child = spawnSync(exe, [...args, fixture, file], {
    encoding: 'utf8', timeout: 60000,
    env: { ...base, ARGONITE_WASM: '', NO_COLOR: '1', ...env },
  });
  assert.equal(child.status, 0, child.stderr);
  return JSON.parse(child.stdout.trim().split('\n').pop());
}

for (const runtime of RUNTIMES) {
  const skip = noWasm || emulated || (!runtime.exe && `no ${runtime.name}: node scripts/runtimes.js ${runtime.name}`);
  test(`${runtime.name}: one warning, with the reason and the fix, for each kind of failure`, { skip }, () => {
    const cases = [
      [missing, /missing\.node: not found/],
      [broken, /broken\.node: .+/],
    ];
    for (const [file, reason] of cases) {
      const { loaded, warnings } = run(runtime, file);
      assert.deepEqual(loaded, ['.wasm', '.wasm'], file);
      assert.equal(warnings.length, 1, JSON.stringify(warnings));
      const [{ name, code, message }] = warnings;
      assert.deepEqual({ name, code }, { name: 'ArgoniteWarning', code: 'ARGONITE_WASM_FALLBACK' });
      assert.match(message, /^argonite: no native addon loads on /);
      assert.match(message, reason);
      assert.match(message, /npx argonite build-native/);
      assert.match(message, /Using the WebAssembly build instead/);
    }
  });

  test(`${runtime.name}: ARGONITE_WASM=1 loads the WebAssembly build without a warning`, { skip }, () => {
    assert.deepEqual(run(runtime, broken, { ARGONITE_WASM: '1' }), { loaded: ['.wasm', '.wasm'], warnings: [] });
  });
}

const deno = RUNTIMES.find((r) => r.name === 'deno');
test('deno with --allow-read alone is told that --allow-ffi is what it lacks', {
  skip: emulated || (!deno.exe && 'no deno: node scripts/runtimes.js deno'),
}, () => {
  const binary = path.join(root, 'build', 'Release', 'argonite.node');
  const { loaded, warnings } = run({ exe: deno.exe, args: ['run', '--allow-read'] },
    fs.existsSync(binary) ? binary : broken);
  assert.deepEqual(warnings, []);
  assert.match(loaded.error, /Deno loads native addons only with --allow-ffi \(run with --allow-read --allow-ffi\)/);
});

test('deno with --allow-read and --allow-env falls back to the WebAssembly build, and the warning names --allow-ffi', {
  skip: noWasm || emulated || (!deno.exe && 'no deno: node scripts/runtimes.js deno'),
}, () => {
  const more = run({ exe: deno.exe, args: ['run', '--allow-read', '--allow-env'] }, broken);
  assert.deepEqual(more.loaded, ['.wasm', '.wasm']);
  assert.match(more.warnings[0].message, /--allow-ffi/);
});

// Deno without --allow-read: the package's files load as modules but cannot be read, and the
// error names the flag, whether the app imports argonite or requires it.
test('deno with no permission flags is told that --allow-read is what it lacks', {
  skip: emulated || (!deno.exe && 'no deno: node scripts/runtimes.js deno'),
}, (t) => {
  const { installedCopy } = require('./fixtures/installed_copy');
  const { app, remove } = installedCopy({ prefix: 'argonite-deno-' });
  t.after(remove);
  const report = "console.log('loaded', typeof argonite.hashSync); } catch (error) { console.log(error.message.split('\\n')[0]); }\n";
  fs.writeFileSync(path.join(app, 'imports.mjs'), `try { const argonite = await import('argonite'); ${report}`);
  fs.writeFileSync(path.join(app, 'requires.mjs'), "import { createRequire } from 'node:module';\n" +
    `try { const argonite = createRequire(import.meta.url)('argonite'); ${report}`);
  for (const file of ['imports.mjs', 'requires.mjs']) {
    const child = spawnSync(deno.exe, ['run', file], { cwd: app, encoding: 'utf8', timeout: 60000, env: { ...foreignEnv, NO_COLOR: '1' } });
    assert.match(child.stdout, /--allow-read/, `${file}: ${child.stdout}${child.stderr}`);
    assert.doesNotMatch(child.stdout, /bundled/, file);
  }
});
