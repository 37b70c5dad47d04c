'use strict';
// The packed package installed by each package manager as users run it (npm 11 with
// --strict-allow-scripts, pnpm 10 and 12, isolated and hoisted, Yarn 4 with Plug'n'Play and with
// node_modules, Yarn 1, Bun): the install exits 0 and asks for no approval (the package has no
// install script); the app then loads the native binary through require and import, and its
// esbuild, webpack and rollup bundles (bundled in that layout) load it too, run from the app's
// folder and from another. Package managers and Bun come from npm
// into .cache/runtimes (scripts/runtimes.js); dependencies come from the npm registry npm is set
// to. Part `layouts` of npm run test:platforms.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { ensure } = require('../../scripts/runtimes');
const { BUNDLES, writeProject, expectedRaw, buildAll } = require('../js/fixtures/bundle_matrix');

const root = path.resolve(__dirname, '..', '..');
const target = `${process.platform}-${process.arch}`;
const native = path.join(root, 'build', 'Release', 'argonite.node');
const skip = (target !== 'linux-x64' && 'the package managers run on linux-x64 here') ||
  (!fs.existsSync(path.join(root, 'prebuilds', target, 'argonite.node')) && 'no prebuilt binary: npm run prebuild') ||
  (!fs.existsSync(native) && 'no native build: npm run build:addon');
const MINUTE = 60000;

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { encoding: 'utf8', timeout: 10 * MINUTE, ...options });
  assert.equal(result.error, undefined, `${command} ${args.join(' ')}`);
  return { status: result.status, output: `${result.stdout}${result.stderr}`, stdout: result.stdout };
}

// What an install prints when it holds a package's script back or asks for an approval.
const ASKS = /approve-builds|Ignored build scripts|allowScripts|install-scripts|Blocked \d+ postinstall|YN0004|trustedDependencies|ESTRICTALLOWSCRIPTS/i;

const PROBE = `
const cjs = require('argonite');
const { backend } = require('argonite/tools');
import('argonite').then((esm) => console.log(JSON.stringify({ backend: backend(), same: esm.hashRawSync === cjs.hashRawSync,
  raw: cjs.hashRawSync('password', { memoryCost: 64, timeCost: 1, outputLen: 16, salt: Buffer.from('somesaltsomesalt') }).toString('hex') })));`;

test('package managers and their layouts', { skip, timeout: 60 * MINUTE }, async (t) => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'argonite-layouts-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  const pack = run('npm', ['pack', '--json', '--pack-destination', work], { cwd: root, env: { ...process.env, ARGONITE_PACK_TARGETS: target } });
  assert.equal(pack.status, 0, pack.output);
  const [{ filename }] = JSON.parse(pack.stdout.slice(pack.stdout.search(/^\[/m)));
  const tarball = path.join(work, filename);
  const registry = run('npm', ['config', 'get', 'registry']).stdout.trim();
  const expected = expectedRaw(require(native));
  const node = process.execPath;
  const pm = (name) => ensure(name).exe;

  const LAYOUTS = [
    { name: 'npm 11, --strict-allow-scripts', install: () => [[node, [pm('npm11'), 'install', '--strict-allow-scripts', '--no-audit', '--no-fund', tarball]]] },
    ...['pnpm10', 'pnpm12'].flatMap((name) => ['isolated', 'hoisted'].map((linker) => ({
      name: `${name.replace('pnpm', 'pnpm ')}, ${linker}`,
      install: () => [[node, [pm(name), 'add', `--config.node-linker=${linker}`, tarball]],
        [node, [pm(name), 'install', `--config.node-linker=${linker}`]]],
    }))),
    ...[['pnp', 'Plug\'n\'Play'], ['node-modules', 'node_modules']].map(([linker, shown]) => ({
      name: `Yarn 4, ${shown}`, pnp: linker === 'pnp', setup: (app) => {
        fs.writeFileSync(path.join(app, '.yarnrc.yml'), `nodeLinker: ${linker}\nnpmRegistryServer: "${registry.replace(/\/$/, '')}"\n` +
          'enableGlobalCache: false\nenableTelemetry: false\npnpEnableEsmLoader: true\n');
        fs.writeFileSync(path.join(app, 'yarn.lock'), '');
      }, install: () => [[node, [pm('yarn4'), 'add', `argonite@file:${tarball}`]], [node, [pm('yarn4'), 'install']]],
    })),
    { name: 'Yarn 1', install: () => {
      const options = ['--registry', registry, '--cache-folder', path.join(work, 'yarn1-cache'), '--non-interactive', '--no-progress'];
      return [[node, [pm('yarn1'), 'add', `file:${tarball}`, ...options]], [node, [pm('yarn1'), 'install', ...options]]];
    } },
    { name: 'Bun', install: () => [[ensure('bun').exe, ['add', tarball]]] },
  ];

  for (const layout of LAYOUTS) {
    await t.test(layout.name, async (t) => {
      const app = path.join(work, layout.name.replace(/[^a-z0-9]+/gi, '-'));
      fs.mkdirSync(app);
      fs.writeFileSync(path.join(app, 'package.json'), '{ "name": "app", "private": true }\n');
      layout.setup?.(app);
      const env = { ...process.env, NODE_OPTIONS: '', ARGONITE_WASM: '', CI: '1' };
      for (const [command, args] of layout.install()) {
        const install = run(command, args, { cwd: app, env });
        assert.equal(install.status, 0, install.output);
        assert.doesNotMatch(install.output, ASKS);
      }
      if (layout.pnp) assert.equal(fs.existsSync(path.join(app, 'node_modules')), false, 'Plug\'n\'Play makes no node_modules');
      // Under Plug'n'Play, Node runs with Yarn's runtime, as `yarn node` starts it.
      const runEnv = layout.pnp ? { ...env, NODE_OPTIONS: `--require ${path.join(app, '.pnp.cjs')} --experimental-loader ${require('node:url').pathToFileURL(path.join(app, '.pnp.loader.mjs')).href}` } : env;
      const probe = run(node, ['-e', PROBE], { cwd: app, env: runEnv });
      assert.equal(probe.status, 0, probe.output);
      assert.deepEqual(JSON.parse(probe.stdout), { backend: 'native', same: true, raw: expected });

      writeProject(app);
      const built = buildAll(app, { env: runEnv });
      for (const bundle of BUNDLES) {
        await t.test(bundle.name, () => {
          const result = built[bundle.name];
          assert.equal(result.status, 0, `${result.stdout}${result.stderr}`);
          for (const cwd of [app, os.tmpdir()]) {
            const child = run(node, [path.join(app, 'dist', bundle.file)], { cwd, env: runEnv });
            assert.equal(child.status, 0, child.output);
            assert.deepEqual(JSON.parse(child.stdout.trim().split('\n').pop()), { backend: 'native', raw: expected, needsRehash: false });
          }
        });
      }
    });
  }

  // Kept in Yarn's zip archive against the package's preferUnplugged, the binary cannot open: the
  // error, and build-native, name the command that unplugs it, after which the binary loads.
  await t.test('Yarn 4, Plug\'n\'Play, the package kept zipped', () => {
    const app = path.join(work, 'yarn-zipped');
    fs.mkdirSync(app);
    fs.writeFileSync(path.join(app, 'package.json'), JSON.stringify({ name: 'app', private: true,
      dependenciesMeta: { argonite: { unplugged: false } } }));
    fs.writeFileSync(path.join(app, '.yarnrc.yml'), `nodeLinker: pnp\nnpmRegistryServer: "${registry.replace(/\/$/, '')}"\n` +
      'enableGlobalCache: false\nenableTelemetry: false\npnpEnableEsmLoader: true\n');
    fs.writeFileSync(path.join(app, 'yarn.lock'), '');
    const env = { ...process.env, NODE_OPTIONS: '', ARGONITE_WASM: '', CI: '1' };
    const yarn = (...args) => run(node, [pm('yarn4'), ...args], { cwd: app, env });
    assert.equal(yarn('add', `argonite@file:${tarball}`).status, 0);
    assert.equal(fs.existsSync(path.join(app, '.yarn', 'unplugged')) &&
      fs.readdirSync(path.join(app, '.yarn', 'unplugged')).some((name) => name.startsWith('argonite-')), false);
    // No native code opens from the archive: the WebAssembly build serves, and the warning names the fix.
    const zipped = yarn('node', '-e', PROBE);
    assert.equal(zipped.status, 0, zipped.output);
    assert.deepEqual(JSON.parse(zipped.stdout.trim().split('\n').pop()), { backend: 'wasm', same: true, raw: expected });
    assert.match(zipped.output, /ARGONITE_WASM_FALLBACK.*inside a zip archive of Yarn Plug'n'Play, .*run `yarn unplug argonite`/);
    const build = yarn('argonite', 'build-native');
    assert.equal(build.status, 2, build.output); // the command line's exit status for an error
    assert.match(build.output, /run `yarn unplug argonite`, then, where no prebuilt binary fits, this command again/);
    assert.equal(yarn('unplug', 'argonite').status, 0);
    const probe = yarn('node', '-e', PROBE);
    assert.equal(probe.status, 0, probe.output);
    assert.deepEqual(JSON.parse(probe.stdout.trim().split('\n').pop()), { backend: 'native', same: true, raw: expected });
  });
});
