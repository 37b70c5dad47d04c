'use strict';
// The packed package installed where no prebuilt binary fits (its binary removed): the
// WebAssembly build serves and its warning names `npx argonite build-native`; that command
// builds from the sources the package carries (mimalloc's included: the result needs only the C
// library), into the package's build/Release when it can be written, else into the user's cache
// folder, and the next load is native. Compiles the addon twice: npm test, not the quick loop.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { checkBinary } = require('../../scripts/check-binary');

const root = path.resolve(__dirname, '..', '..');
const target = `${process.platform}-${process.arch}`;
const has = (command) => spawnSync(command, ['--version'], { stdio: 'ignore' }).status === 0;
const skip = (process.platform !== 'linux' && 'reads ELF headers, Linux only') ||
  (!has('cmake') && 'no cmake') || (!has('c++') && 'no C++ compiler') ||
  (!fs.existsSync(path.join(root, 'prebuilds', target, 'argonite.node')) && 'no prebuilt binary to pack: npm run prebuild') ||
  (!fs.existsSync(path.join(root, 'build', 'wasm', 'argonite.wasm')) && 'no WebAssembly build: node scripts/build-wasm.js');

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { encoding: 'utf8', timeout: 600000, ...options });
  assert.equal(result.error, undefined);
  return result;
}

// Which build require('argonite') takes in `app`, and the warnings it gets.
const PROBE = `
const warnings = [];
process.on('warning', (w) => warnings.push(w.message));
const r = require(process.argv[1]);
require('argonite');
setTimeout(() => console.log(JSON.stringify({ backend: r.state.backend, file: r.state.file, warnings })), 20);`;

test('npx argonite build-native, where no prebuilt binary fits', { skip, timeout: 1200000 }, async (t) => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'argonite-build-native-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  fs.chmodSync(work, 0o755);
  const pack = run('npm', ['pack', '--json', '--pack-destination', work], { cwd: root, env: { ...process.env, ARGONITE_PACK_TARGETS: target } });
  assert.equal(pack.status, 0, pack.stderr);
  const [{ filename }] = JSON.parse(pack.stdout.slice(pack.stdout.search(/^\[/m)));
  const app = path.join(work, 'app');
  fs.mkdirSync(app);
  fs.writeFileSync(path.join(app, 'package.json'), '{ "name": "app", "private": true }\n');
  const install = run('npm', ['install', '--no-audit', '--no-fund', path.join(work, filename)], { cwd: app });
  assert.equal(install.status, 0, install.stderr);
  const installed = path.join(app, 'node_modules', 'argonite');
  // A target with no prebuilt binary, and the WebAssembly build as the tarball of a release has it.
  fs.rmSync(path.join(installed, 'prebuilds', target), { recursive: true });
  fs.cpSync(path.join(root, 'build', 'wasm'), path.join(installed, 'prebuilds', 'wasm32'), { recursive: true,
    filter: (file) => !file.endsWith('.wasm') || /argonite(-st)?\.wasm$/.test(file) });
  const env = { ...process.env, NODE_OPTIONS: '', ARGONITE_WASM: '', CMAKE_BUILD_PARALLEL_LEVEL: '4',
    XDG_CACHE_HOME: path.join(work, 'cache') };
  const probe = (options = {}) => {
    const child = run(process.execPath, ['-e', PROBE, path.join(installed, 'lib', 'binding.js')], { cwd: app, env, ...options });
    assert.equal(child.status, 0, child.stderr);
    return JSON.parse(child.stdout);
  };

  await t.test('before: the WebAssembly build, with a warning that names the command', () => {
    const { backend, warnings } = probe();
    assert.equal(backend, 'wasm');
    assert.equal(warnings.length, 1);
    assert.match(warnings[0], /npx argonite build-native/);
  });

  await t.test('into the package folder when it can be written: one file needing only the C library', () => {
    const build = run('npx', ['--no-install', 'argonite', 'build-native'], { cwd: app, env });
    assert.equal(build.status, 0, `${build.stdout}\n${build.stderr}`);
    const file = path.join(fs.realpathSync(installed), 'build', 'Release', 'argonite.node');
    assert.match(build.stdout, new RegExp(`built ${file.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`));
    assert.deepEqual(checkBinary(target, file, { local: true }).failures, []);
    assert.doesNotMatch(run('objdump', ['-p', file]).stdout, /NEEDED\s+libmimalloc/);
    assert.deepEqual(probe(), { backend: 'native', file, warnings: [] });
    fs.rmSync(path.join(installed, 'build'), { recursive: true });
  });

  // A package folder this user cannot write: as root, the build runs as another user than the
  // folder's owner; otherwise the folder loses its write bits for the while.
  const asRoot = process.getuid?.() === 0;
  await t.test('into the user\'s cache folder when the package folder is read-only', {
    skip: asRoot && !has('setpriv') && 'as root, needs setpriv to build as another user',
  }, (t) => {
    const cache = path.join(work, 'cache');
    fs.mkdirSync(cache);
    const cli = [process.execPath, path.join(installed, 'bin', 'argonite.js'), 'build-native'];
    let command;
    if (asRoot) {
      fs.chownSync(cache, 65534, 65534);
      command = ['setpriv', '--reuid=65534', '--regid=65534', '--clear-groups', ...cli];
    } else {
      fs.chmodSync(installed, 0o555);
      t.after(() => fs.chmodSync(installed, 0o755));
      command = cli;
    }
    const build = run(command[0], command.slice(1), { cwd: app, env: { ...env, HOME: cache } });
    assert.equal(build.status, 0, `${build.stdout}\n${build.stderr}`);
    const file = path.join(cache, 'argonite', require(path.join(installed, 'package.json')).version, target, 'argonite.node');
    assert.match(build.stdout, new RegExp(`built ${file.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`));
    assert.equal(fs.existsSync(path.join(installed, 'build')), false);
    assert.deepEqual(checkBinary(target, file, { local: true }).failures, []);
    assert.deepEqual(probe(), { backend: 'native', file, warnings: [] });
  });
});
