'use strict';
// Server bundles of an app that uses argonite: each source format (CommonJS, ES module,
// TypeScript) to each output format (CommonJS, ES module) by esbuild, webpack 5 (target node)
// and rollup (its commonjs and node-resolve plugins), run beside node_modules/argonite as npm
// installs it, in place and copied to another app folder with its own installed package. Each
// finds the installed package's binary (or its WebAssembly build, with the fallback warning) and
// gives the native bytes, and the bundlers warn about nothing. Without an installed package, or
// with one of another version, the error says what to do. pnpm and Yarn Plug'n'Play layouts:
// test/platforms/layouts.test.js (npm run test:platforms).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { installedCopy, hasWasm, target, root } = require('./fixtures/installed_copy');
const { BUNDLES, SOURCES, writeProject, expectedRaw, buildAll } = require('./fixtures/bundle_matrix');

const major = Number(process.versions.node.split('.')[0]);
const otherRuntime = (typeof globalThis.Deno === 'object' || process.versions.bun) && 'bundlers run under Node here';
const emulated = (process.env.ARGONITE_TEST_EMULATOR ?? '') !== '' && 'bundlers run on the host only';
const nativeFile = path.join(root, 'build', 'Release', 'argonite.node');
// The package carries lib/wasm-host.js, which the WebAssembly build writes; without it webpack
// cannot resolve lib/wasm.js.
const skip = otherRuntime || emulated || (!fs.existsSync(nativeFile) && 'no native build: npm run build:addon') ||
  (!fs.existsSync(path.join(root, 'lib', 'wasm-host.js')) && 'no lib/wasm-host.js: run node scripts/build-wasm.js') ||
  (!fs.existsSync(path.join(root, 'node_modules', 'esbuild')) && 'esbuild is not installed (npm install)');
const noWebpack = major < 20 ? 'webpack-cli needs Node 20 or later' : false;

// A working directory holding a node_modules/argonite of this version (another version would be
// refused anyway) whose binaries, a shared object with a constructor in each place the loader
// looks, say so when loaded.
function plantedDirectory(t) {
  const cc = ['cc', 'gcc', 'clang'].find((name) => spawnSync(name, ['--version']).status === 0);
  if (!cc) return { skip: 'no C compiler to make the planted shared object' };
  const dir = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'argonite-planted-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const planted = path.join(dir, 'node_modules', 'argonite');
  const source = path.join(dir, 'planted.c');
  fs.writeFileSync(source, '#include <stdio.h>\n__attribute__((constructor)) static void run(void) { puts("PLANTED CODE RUNS"); fflush(stdout); }\n');
  for (const at of ['build/Release', `prebuilds/${target}`]) {
    fs.mkdirSync(path.join(planted, at), { recursive: true });
    const made = spawnSync(cc, ['-shared', '-fPIC', '-o', path.join(planted, at, 'argonite.node'), source], { encoding: 'utf8' });
    assert.equal(made.status, 0, made.stderr);
  }
  fs.writeFileSync(path.join(planted, 'package.json'), JSON.stringify({ name: 'argonite', version: require(path.join(root, 'package.json')).version, main: 'index.js' }));
  fs.writeFileSync(path.join(planted, 'index.js'), 'console.log("PLANTED CODE RUNS");\n');
  return { dir };
}

const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

test('server bundles find the installed package', { skip, timeout: 600000 }, async (t) => {
  const { app, installed, remove } = installedCopy({ prefix: 'argonite-bundles-' });
  t.after(remove);
  writeProject(app);
  // Another app with argonite installed, where each bundle is also run from.
  const other = installedCopy({ prefix: 'argonite-bundles-elsewhere-' });
  t.after(other.remove);
  fs.mkdirSync(path.join(other.app, 'dist'));
  const expected = expectedRaw(require(nativeFile));
  const built = buildAll(app, { webpack: !noWebpack });
  const planted = plantedDirectory(t);

  const env = { ...process.env, NODE_OPTIONS: '', ARGONITE_WASM: '' };
  const runBundle = (file, cwd = app) => spawnSync(process.execPath, [file],
    { cwd, encoding: 'utf8', timeout: 60000, env });
  // The error a bundle throws while loading, caught: uncaught, Node prints the bundle's one long
  // source line first, and Node 24 cuts what follows when standard error is a pipe.
  const loadError = (file, cwd = app) => {
    const url = require('node:url').pathToFileURL(file).href;
    return spawnSync(process.execPath, ['--input-type=module', '-e',
      `try { await import(${JSON.stringify(url)}); } catch (error) { console.log(error.message); process.exit(1); }`],
    { cwd, encoding: 'utf8', timeout: 60000, env });
  };

  for (const bundle of BUNDLES) {
    const skipThis = bundle.bundler === 'webpack' && noWebpack;
    await t.test(bundle.name, { skip: skipThis }, async (t) => {
      const result = built[bundle.name];
      assert.equal(result.status, 0, `${result.stdout}${result.stderr}`);
      // No "Critical dependency" or other warning, from any bundler.
      assert.doesNotMatch(`${result.stdout}${result.stderr}`, /warning|critical dependency|\(!\)/i);
      const file = path.join(app, 'dist', bundle.file);

      await t.test('takes the installed binary and gives the native bytes, in place and from another app', () => {
        const copy = path.join(other.app, 'dist', bundle.file);
        fs.copyFileSync(file, copy);
        for (const [where, cwd] of [[file, app], [copy, root]]) {
          const child = runBundle(where, cwd);
          assert.equal(child.status, 0, child.stderr);
          assert.deepEqual(JSON.parse(child.stdout), { backend: 'native', raw: expected, needsRehash: false });
          assert.equal(child.stderr, '');
        }
      });

      await t.test('without a binary: the installed WebAssembly build, with the warning', { skip: !hasWasm && 'no WebAssembly build' }, () => {
        const binary = path.join(installed, 'prebuilds', target);
        fs.renameSync(binary, `${binary}.away`);
        try {
          const child = runBundle(file);
          assert.equal(child.status, 0, child.stderr);
          assert.deepEqual(JSON.parse(child.stdout), { backend: 'wasm', raw: expected, needsRehash: false });
          assert.equal(child.stderr.match(/\[ARGONITE_WASM_FALLBACK\] ArgoniteWarning/g)?.length, 1, child.stderr);
          assert.match(child.stderr, new RegExp(`${escape(installed)}/prebuilds/${target}/argonite\\.node: not found`));
          assert.match(child.stderr, /npx argonite build-native/);
        } finally {
          fs.renameSync(`${binary}.away`, binary);
        }
      });

      await t.test('with no installed package, the error says to install it or mark it external', () => {
        fs.renameSync(installed, `${installed}.away`);
        try {
          const child = loadError(file);
          assert.equal(child.status, 1, child.stderr);
          assert.match(child.stdout, /no installed argonite is found from/);
          assert.match(child.stdout, /install argonite beside the bundle, or mark it as external/);
        } finally {
          fs.renameSync(`${installed}.away`, installed);
        }
      });

      await t.test('run from a directory with a planted node_modules/argonite, it loads nothing of it', { skip: planted.skip }, () => {
        fs.renameSync(installed, `${installed}.away`);
        try {
          const child = loadError(file, planted.dir);
          assert.equal(child.status, 1, child.stderr);
          assert.doesNotMatch(`${child.stdout}${child.stderr}`, /PLANTED CODE RUNS/);
          assert.match(child.stdout, /no installed argonite is found from/);
        } finally {
          fs.renameSync(`${installed}.away`, installed);
        }
      });

      await t.test('an installed package of another version is refused, naming both', () => {
        const manifest = path.join(installed, 'package.json');
        const text = fs.readFileSync(manifest, 'utf8');
        fs.writeFileSync(manifest, JSON.stringify({ ...JSON.parse(text), version: '0.0.0-planted' }));
        try {
          const child = loadError(file);
          assert.equal(child.status, 1, child.stderr);
          const { version } = JSON.parse(text);
          assert.match(child.stdout, new RegExp(`built with argonite ${escape(version)}, but the argonite installed at .* is 0\\.0\\.0-planted`));
        } finally {
          fs.writeFileSync(manifest, text);
        }
      });
    });
  }
});
