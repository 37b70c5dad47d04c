'use strict';
// Server bundles of an app that uses argonite, as esbuild (CommonJS and ES module output) and
// webpack 5 (target node) make them, each run beside node_modules/argonite as npm installs it:
// the bundle finds the installed package's binary (or its WebAssembly build, with the fallback
// warning), gives the native bytes, and the bundlers warn about nothing. Without an installed
// package the error says what to do.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { installedCopy, hasWasm, target, root } = require('./fixtures/installed_copy');

const major = Number(process.versions.node.split('.')[0]);
const otherRuntime = (typeof globalThis.Deno === 'object' || process.versions.bun) && 'bundlers run under Node here';
const emulated = (process.env.ARGONITE_TEST_EMULATOR ?? '') !== '' && 'bundlers run on the host only';
const nativeFile = path.join(root, 'build', 'Release', 'argonite.node');
const skip = otherRuntime || emulated || (!fs.existsSync(nativeFile) && 'no native build: npm run build:addon') ||
  (!fs.existsSync(path.join(root, 'node_modules', 'esbuild')) && 'esbuild is not installed (npm install)');
const noWebpack = major < 20 ? 'webpack-cli needs Node 20 or later' : false;

const OPTIONS = "{ memoryCost: 64, timeCost: 1, outputLen: 16, salt: Buffer.from('somesaltsomesalt') }";
const SOURCES = {
  'app.cjs': `const argonite = require('argonite');
const { backend } = require('argonite/tools');
const raw = argonite.hashRawSync('password', ${OPTIONS});
console.log(JSON.stringify({ backend: backend(), raw: raw.toString('hex') }));\n`,
  'app.mjs': `import { hashRawSync } from 'argonite';
import { backend } from 'argonite/tools';
const raw = Buffer.from(hashRawSync('password', ${OPTIONS}));
console.log(JSON.stringify({ backend: backend(), raw: raw.toString('hex') }));\n`,
};
const WEBPACK_CONFIG = `module.exports = ['cjs', 'mjs'].map((kind) => ({
  mode: 'production', target: 'node', entry: './src/app.' + kind,
  output: { path: __dirname + '/dist', filename: 'webpack-' + kind + '.js' },
}));\n`;

const bin = (name) => path.join(root, 'node_modules', '.bin', name);
const BUNDLES = [
  { name: 'esbuild --platform=node (CommonJS)', file: 'esbuild.cjs',
    build: ['esbuild', ['src/app.cjs', '--bundle', '--platform=node', '--outfile=dist/esbuild.cjs']] },
  { name: 'esbuild --platform=node --format=esm', file: 'esbuild.mjs',
    build: ['esbuild', ['src/app.mjs', '--bundle', '--platform=node', '--format=esm', '--outfile=dist/esbuild.mjs']] },
  { name: 'webpack target node, CommonJS app', file: 'webpack-cjs.js', webpack: true },
  { name: 'webpack target node, ES module app', file: 'webpack-mjs.js', webpack: true },
];

test('server bundles find the installed package', { skip, timeout: 300000 }, async (t) => {
  const { app, installed, remove } = installedCopy({ prefix: 'argonite-bundles-' });
  t.after(remove);
  fs.mkdirSync(path.join(app, 'src'));
  for (const [name, text] of Object.entries(SOURCES)) fs.writeFileSync(path.join(app, 'src', name), text);
  fs.writeFileSync(path.join(app, 'webpack.config.js'), WEBPACK_CONFIG);
  const native = require(nativeFile);
  const expected = native.hashRawSync('password', { memoryCost: 64, timeCost: 1, outputLen: 16,
    salt: Buffer.from('somesaltsomesalt') }).toString('hex');

  const outputs = {};
  for (const { name, build } of BUNDLES.filter((b) => b.build)) {
    const [tool, args] = build;
    const result = spawnSync(bin(tool), [...args, '--log-level=warning'], { cwd: app, encoding: 'utf8' });
    outputs[name] = result;
  }
  if (!noWebpack) {
    const result = spawnSync(process.execPath, [require.resolve('webpack-cli/bin/cli.js', { paths: [root] })],
      { cwd: app, encoding: 'utf8' });
    for (const bundle of BUNDLES.filter((b) => b.webpack)) outputs[bundle.name] = result;
  }
  const runBundle = (file, env = {}) => spawnSync(process.execPath, [path.join(app, 'dist', file)],
    { cwd: app, encoding: 'utf8', timeout: 60000, env: { ...process.env, NODE_OPTIONS: '', ARGONITE_WASM: '', ...env } });
  // The error a bundle throws while loading, caught: uncaught, Node prints the bundle's one long
  // source line first, and Node 24 cuts what follows when standard error is a pipe.
  const loadError = (file) => {
    const url = require('node:url').pathToFileURL(path.join(app, 'dist', file)).href;
    return spawnSync(process.execPath, ['--input-type=module', '-e',
      `try { await import(${JSON.stringify(url)}); } catch (error) { console.log(error.message); process.exit(1); }`],
    { cwd: app, encoding: 'utf8', timeout: 60000, env: { ...process.env, NODE_OPTIONS: '', ARGONITE_WASM: '' } });
  };

  for (const bundle of BUNDLES) {
    await t.test(bundle.name, { skip: bundle.webpack && noWebpack }, async (t) => {
      const built = outputs[bundle.name];
      assert.equal(built.status, 0, `${built.stdout}${built.stderr}`);
      // No "Critical dependency" or other warning, from either bundler.
      assert.doesNotMatch(`${built.stdout}${built.stderr}`, /warning|critical dependency/i);

      await t.test('takes the installed binary and gives the native bytes', () => {
        const child = runBundle(bundle.file);
        assert.equal(child.status, 0, child.stderr);
        assert.deepEqual(JSON.parse(child.stdout), { backend: 'native', raw: expected });
        assert.equal(child.stderr, '');
      });

      await t.test('without a binary: the installed WebAssembly build, with the warning', { skip: !hasWasm && 'no WebAssembly build' }, () => {
        const binary = path.join(installed, 'prebuilds', target);
        fs.renameSync(binary, `${binary}.away`);
        try {
          const child = runBundle(bundle.file);
          assert.equal(child.status, 0, child.stderr);
          assert.deepEqual(JSON.parse(child.stdout), { backend: 'wasm', raw: expected });
          assert.equal(child.stderr.match(/\[ARGONITE_WASM_FALLBACK\] ArgoniteWarning/g)?.length, 1, child.stderr);
          assert.match(child.stderr, new RegExp(`${installed.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}/prebuilds/${target}/argonite\\.node: not found`));
        } finally {
          fs.renameSync(`${binary}.away`, binary);
        }
      });

      await t.test('with no installed package, the error says to install it or mark it external', () => {
        fs.renameSync(installed, `${installed}.away`);
        try {
          const child = loadError(bundle.file);
          assert.equal(child.status, 1, child.stderr);
          assert.match(child.stdout, /no node_modules\/argonite is found from/);
          assert.match(child.stdout, /install argonite beside the bundle, or mark it as external/);
        } finally {
          fs.renameSync(`${installed}.away`, installed);
        }
      });
    });
  }
});
