'use strict';
// The package as users get it: the CommonJS and ES module entries, the packed file list, the
// one-file prebuilt binary, loaded from an unpacked tarball with no build/ and installed where
// nothing could compile; packing refuses without the prebuilt binaries.
const test = require('node:test');
const assert = require('node:assert/strict');
const { underWasm, missingBuild } = require('./helpers');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const root = path.resolve(__dirname, '../..');
const target = `${process.platform}-${process.arch}`;
const prebuildDir = path.join(root, 'prebuilds', target);
const prebuilt = path.join(prebuildDir, 'argonite.node');
const native = require(path.join(root, 'build', 'Release', 'argonite.node'));
const { checkBinary } = require('../../scripts/check-binary');

// What `npm pack --json` packed. With scripts in the foreground (the repository's .npmrc) npm 9
// prints each script's banner on stdout before the JSON.
function packJson(stdout) {
  return JSON.parse(stdout.slice(stdout.search(/^\[/m)));
}

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { encoding: 'utf8', ...options });
  assert.equal(result.error, undefined);
  return result;
}

test('entries', async (t) => {
  const nativeFile = underWasm('compares with the native addon file');
  await t.test('require gives the native exports object itself', { skip: nativeFile }, () => {
    assert.equal(require('argonite'), native);
  });

  await t.test('import gives every native export by name, and the object as default', {
    skip: nativeFile,
  }, async () => {
    const esm = await import('argonite');
    assert.equal(esm.default, native);
    assert.deepEqual(Object.keys(esm).filter((k) => k !== 'default').sort(), Object.keys(native).sort());
    for (const key of Object.keys(native)) assert.equal(esm[key], native[key], key);
  });

  for (const entry of ['argonite/tools', 'argonite/argon2-compat']) {
    await t.test(`${entry} is the same module from both`, async () => {
      const cjs = require(entry);
      const esm = await import(entry);
      assert.equal(esm.default, cjs);
      assert.deepEqual(Object.keys(esm).filter((k) => k !== 'default').sort(), Object.keys(cjs).sort());
      for (const key of Object.keys(cjs)) assert.equal(esm[key], cjs[key], key);
    });
  }
});

test('prebuilt binary', {
  skip: underWasm('the native prebuild, packed and loaded') ||
    missingBuild('prebuild'),
}, async (t) => {
  await t.test('is one file: no RUNPATH, needs only the C library, exports one symbol', () => {
    assert.deepEqual(checkBinary(target, prebuilt).failures, []);
    assert.doesNotMatch(run('readelf', ['-d', prebuilt]).stdout, /RUNPATH|RPATH|mimalloc|libstdc\+\+/);
    assert.deepEqual(fs.readdirSync(prebuildDir).sort(), ['argonite.node', 'mimalloc.LICENSE']);
  });

  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'argonite-pack-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  // The binary of this machine: npm test builds the prebuild of its own target only.
  const pack = run('npm', ['pack', '--json', '--pack-destination', work],
    { cwd: root, env: { ...process.env, ARGONITE_PACK_TARGETS: target } });
  assert.equal(pack.status, 0, pack.stderr);
  const [{ filename, files }] = packJson(pack.stdout);
  const packed = files.map((f) => f.path);

  await t.test('the tarball holds the entries, types, tools, command line and prebuild', () => {
    for (const file of ['index.js', 'index.mjs', 'index.d.ts', 'lib/api.d.ts', 'lib/browser.d.mts', 'lib/binding.js',
      'lib/version.js', 'tools/index.js', 'tools/index.mjs', 'tools/index.d.ts', 'bin/argonite.js', 'scripts/build.js',
      'argon2-compat/index.js', 'argon2-compat/index.mjs', 'argon2-compat/index.d.ts', 'lib/phc-read.js', 'lib/phc-limits.js',
      'src/phc/limits.json',
      'scripts/targets.json',
      `prebuilds/${target}/argonite.node`, `prebuilds/${target}/mimalloc.LICENSE`]) {
      assert.ok(packed.includes(file), `${file} is not packed`);
    }
    assert.deepEqual(packed.filter((f) => /^(test|build|bench)\//.test(f) && !f.startsWith('bench/results/')), []);
  });

  await t.test('the licence file is packed and names the licence of package.json', () => {
    assert.ok(packed.includes('LICENSE'));
    const { license } = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));
    assert.equal(fs.readFileSync(path.join(root, 'LICENSE'), 'utf8').split('\n')[0], `${license} License`);
  });

  const app = path.join(work, 'app');
  const installed = path.join(app, 'node_modules', 'argonite');
  fs.mkdirSync(installed, { recursive: true });
  assert.equal(run('tar', ['-xzf', path.join(work, filename), '-C', installed, '--strip-components=1']).status, 0);

  await t.test('the tarball carries every file a build from source configures with', {
    skip: spawnSync('cmake', ['--version']).status !== 0 && 'no cmake',
  }, () => {
    // Configured only, outside the unpacked copy (which must stay without build/).
    const configured = path.join(work, 'from-source');
    const headers = require('node-api-headers').include_dir;
    const cmake = run('cmake', ['-S', installed, '-B', configured, '-DARGONITE_TESTS=OFF',
      `-DNODE_API_INCLUDE_DIR=${headers}`, `-DARGONITE_ADDON_DIR=${path.join(configured, 'addon')}`]);
    assert.equal(cmake.status, 0, cmake.stderr);
  });

  await t.test('the README and docs/ link only to files the unpacked package has', () => {
    const pages = ['README.md', ...fs.readdirSync(path.join(installed, 'docs')).map((name) => `docs/${name}`)];
    const dead = [];
    for (const page of pages) {
      const text = fs.readFileSync(path.join(installed, page), 'utf8');
      for (const [, target] of text.matchAll(/\]\(([^)\s]+)\)/g)) {
        if (/^[a-z]+:|^#/.test(target)) continue;
        const file = path.join(installed, path.dirname(page), target.split('#')[0]);
        if (!fs.existsSync(file)) dead.push(`${page}: ${target}`);
      }
    }
    assert.ok(pages.length > 5, pages.join());
    assert.deepEqual(dead, []);
    // No repository, homepage or bugs field: there is no public repository whose address would be true.
    const manifest = JSON.parse(fs.readFileSync(path.join(installed, 'package.json'), 'utf8'));
    assert.deepEqual(['repository', 'homepage', 'bugs'].filter((key) => key in manifest), []);
  });

  await t.test('the package has no install step, and names the version its files were written for', () => {
    const manifest = JSON.parse(fs.readFileSync(path.join(installed, 'package.json'), 'utf8'));
    assert.deepEqual(Object.keys(manifest.scripts ?? {}).filter((name) => /^(pre|post)?install$/.test(name)), []);
    assert.equal(require(path.join(installed, 'lib', 'version.js')).VERSION, manifest.version);
  });

  await t.test('without build/ the loader takes the prebuild, with no shared library beside it', () => {
    const script = `
      const a = require('argonite');
      const phc = a.hashSync('pw', { memoryCost: 8, timeCost: 1 });
      const maps = require('fs').readFileSync('/proc/self/maps', 'utf8');
      console.log(JSON.stringify({ ok: a.verifySync(phc, 'pw'),
        mimalloc: [...new Set(maps.split('\\n').filter((l) => l.includes('libmimalloc')).map((l) => l.split(/\\s+/).pop()))] }));`;
    // Without preloaded hooks (a sanitizer run swaps every addon it sees for its own build).
    const child = run(process.execPath, ['-e', script], { cwd: app, env: { ...process.env, NODE_OPTIONS: '' } });
    assert.equal(child.status, 0, child.stderr);
    assert.deepEqual(JSON.parse(child.stdout), { ok: true, mimalloc: [] });
  });

  await t.test('a bundled copy of the loader takes the binary of node_modules/argonite', () => {
    const bundle = path.join(app, 'dist');
    fs.mkdirSync(path.join(bundle, 'lib'), { recursive: true });
    // A bundle carries the loader and what it requires.
    for (const file of ['binding.js', 'libc.js', 'version.js']) fs.copyFileSync(path.join(installed, 'lib', file), path.join(bundle, 'lib', file));
    const child = run(process.execPath, ['-p', 'require("./dist/lib/binding.js").load().file'],
      { cwd: app, env: { ...process.env, NODE_OPTIONS: '' } });
    assert.equal(child.status, 0, child.stderr);
    assert.equal(child.stdout.trim(), path.join(fs.realpathSync(installed), 'prebuilds', target, 'argonite.node'));
  });

  await t.test('a bundled copy with no installed package says to mark argonite external', () => {
    const alone = fs.mkdtempSync(path.join(work, 'alone-'));
    fs.mkdirSync(path.join(alone, 'lib'));
    for (const file of ['binding.js', 'libc.js', 'version.js']) fs.copyFileSync(path.join(installed, 'lib', file), path.join(alone, 'lib', file));
    const child = run(process.execPath, ['-e', `
      try { require('./lib/binding.js').load(); } catch (e) { console.log(e.code); console.log(e.message); }`],
      { cwd: alone });
    assert.match(child.stdout, /^MODULE_NOT_FOUND\nargonite: no native addon loads on .*bundled.*external/);
    assert.match(child.stdout, /an installed argonite: not found from the bundle/);
    assert.doesNotMatch(child.stdout, /build-native/);
  });

  await t.test('npm install --ignore-scripts of the tarball, with no compiler or cmake on PATH, hashes', () => {
    // PATH holds node alone: no cmake, no compiler, no make, not even a shell.
    const bare = path.join(work, 'bare-bin');
    fs.mkdirSync(bare);
    fs.symlinkSync(process.execPath, path.join(bare, 'node'));
    const env = { ...process.env, PATH: bare, NODE_OPTIONS: '' };
    for (const tool of ['cmake', 'c++', 'g++', 'cc']) assert.equal(spawnSync(tool, ['--version'], { env }).error?.code, 'ENOENT');
    const fresh = path.join(work, 'fresh');
    fs.mkdirSync(fresh);
    fs.writeFileSync(path.join(fresh, 'package.json'), '{ "name": "fresh", "private": true }\n');
    const npmCli = path.join(path.dirname(fs.realpathSync(run('which', ['npm']).stdout.trim())), 'npm-cli.js');
    const install = run(process.execPath, [npmCli, 'install', '--ignore-scripts', '--no-audit', '--no-fund',
      path.join(work, filename)], { cwd: fresh, env });
    assert.equal(install.status, 0, install.stderr);
    const child = run(process.execPath, ['-e', `
      const { hash, verify } = require('argonite');
      hash('pw').then(async (phc) => console.log(phc.slice(0, 30), await verify(phc, 'pw')));`], { cwd: fresh, env });
    assert.equal(child.status, 0, child.stderr);
    assert.equal(child.stdout, '$argon2id$v=19$m=19456,t=2,p=1 true\n');
    assert.equal(fs.existsSync(path.join(fresh, 'node_modules', 'argonite', 'build')), false);
  });

  await t.test('with neither, loading fails naming what it tried', () => {
    fs.rmSync(path.join(installed, 'prebuilds'), { recursive: true });
    const child = run(process.execPath, ['-e', `
      try { require('argonite'); } catch (e) { console.log(e.code); console.log(e.message); }`], { cwd: app });
    assert.match(child.stdout, /^MODULE_NOT_FOUND\nargonite: no native addon loads on /);
    assert.match(child.stdout, /build\/Release\/argonite\.node: not found/);
    assert.match(child.stdout, /npx argonite build-native/);
  });
});

test('npm pack refuses without the prebuilt binaries and says what to run', async (t) => {
  // A project with the prepack step and one source file; its prebuilds/ is made per case.
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'argonite-prepack-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  fs.mkdirSync(path.join(work, 'scripts'));
  fs.mkdirSync(path.join(work, 'src'));
  fs.copyFileSync(path.join(root, 'scripts', 'prepack.js'), path.join(work, 'scripts', 'prepack.js'));
  // The repository's npm settings: npm 9 shows the step's messages only as they make it.
  fs.copyFileSync(path.join(root, '.npmrc'), path.join(work, '.npmrc'));
  fs.writeFileSync(path.join(work, 'scripts', 'targets.json'), JSON.stringify([target]));
  fs.writeFileSync(path.join(work, 'package.json'), JSON.stringify({ name: 'prepack-fixture', version: '1.0.0',
    scripts: { prepack: require(path.join(root, 'package.json')).scripts.prepack } }));
  const source = path.join(work, 'src', 'engine.cpp');
  fs.writeFileSync(source, '// a source\n');
  const dir = path.join(work, 'prebuilds', target);
  const past = new Date(Date.now() - 60000);

  const cases = [
    ['no prebuilds/', () => {}, new RegExp(`${target}: no prebuilds/${target}/argonite\\.node; run npm run prebuild`)],
    ['a binary older than the sources', () => {
      fs.cpSync(prebuildDir, dir, { recursive: true });
      fs.utimesSync(path.join(dir, 'argonite.node'), past, past);
    }, /argonite\.node is older than the sources; run npm run prebuild/],
    ['a binary without the licence of what it links', () => {
      fs.cpSync(prebuildDir, dir, { recursive: true });
      fs.rmSync(path.join(dir, 'mimalloc.LICENSE'));
    }, new RegExp(`${target}: no prebuilds/${target}/mimalloc\\.LICENSE, the licence of what the binary links`)],
    ['a binary of another architecture', () => {
      fs.copyFileSync(path.join(prebuildDir, 'mimalloc.LICENSE'), path.join(dir, 'mimalloc.LICENSE'));
      const header = fs.readFileSync(prebuilt).subarray(0, 64);
      header.writeUInt16LE(header.readUInt16LE(18) === 40 ? 62 : 40, 18);
      fs.writeFileSync(path.join(dir, 'argonite.node'), header);
    }, /argonite\.node is not a [a-z0-9]+ shared object \((arm|x64)\); run npm run prebuild/],
  ];
  for (const [name, arrange, message] of cases) {
    await t.test(name, { skip: (process.platform !== 'linux' && 'reads ELF headers') || missingBuild('prebuild') }, () => {
      arrange();
      const pack = run('npm', ['pack', '--pack-destination', work], { cwd: work });
      assert.notEqual(pack.status, 0);
      assert.match(pack.stderr, message);
      assert.deepEqual(fs.readdirSync(work).filter((f) => f.endsWith('.tgz')), []);
    });
  }
  await t.test('and packs once they are there', { skip: missingBuild('prebuild') }, () => {
    fs.copyFileSync(prebuilt, path.join(dir, 'argonite.node'));
    const pack = run('npm', ['pack', '--json', '--pack-destination', work], { cwd: work });
    assert.equal(pack.status, 0, pack.stderr);
    assert.ok(packJson(pack.stdout)[0].files.some((f) => f.path === `prebuilds/${target}/argonite.node`));
    fs.rmSync(path.join(work, packJson(pack.stdout)[0].filename));
  });

  await t.test('a project that builds the WebAssembly fallback packs it too', { skip: missingBuild('prebuild') }, () => {
    fs.copyFileSync(prebuilt, path.join(dir, 'argonite.node'));
    fs.writeFileSync(path.join(work, 'scripts', 'build-wasm.js'), '// builds the module\n');
    const refused = run('npm', ['pack', '--pack-destination', work], { cwd: work });
    assert.notEqual(refused.status, 0);
    assert.match(refused.stderr, /wasm32: no prebuilds\/wasm32\/argonite\.wasm; run node scripts\/prebuild\.js --all/);
    const forTarget = run('npm', ['pack', '--json', '--pack-destination', work], { cwd: work, env: { ...process.env, ARGONITE_PACK_TARGETS: target } });
    assert.equal(forTarget.status, 0, forTarget.stderr);
    fs.rmSync(path.join(work, packJson(forTarget.stdout)[0].filename));
    fs.mkdirSync(path.join(work, 'prebuilds', 'wasm32'), { recursive: true });
    for (const name of ['argonite.wasm', 'argonite-st.wasm', 'argonite-nosimd.wasm']) {
      fs.writeFileSync(path.join(work, 'prebuilds', 'wasm32', name), 'wasm');
    }
    const unlicensed = run('npm', ['pack', '--pack-destination', work], { cwd: work });
    assert.notEqual(unlicensed.status, 0);
    assert.match(unlicensed.stderr, /wasm32: no prebuilds\/wasm32\/emnapi\.LICENSE/);
    fs.writeFileSync(path.join(work, 'prebuilds', 'wasm32', 'emnapi.LICENSE'), 'MIT');
    // The host's CommonJS form, written by the build from the ES module.
    fs.mkdirSync(path.join(work, 'lib'));
    fs.writeFileSync(path.join(work, 'lib', 'wasm-host.mjs'), 'export const host = 1;\n');
    const noHost = run('npm', ['pack', '--pack-destination', work], { cwd: work });
    assert.notEqual(noHost.status, 0);
    assert.match(noHost.stderr, /wasm32: lib\/wasm-host\.js is missing or older than lib\/wasm-host\.mjs; run node scripts\/build-wasm\.js/);
    fs.writeFileSync(path.join(work, 'lib', 'wasm-host.js'), 'exports.host = 1;\n');
    const pack = run('npm', ['pack', '--json', '--pack-destination', work], { cwd: work });
    assert.equal(pack.status, 0, pack.stderr);
    for (const name of ['argonite-st.wasm', 'argonite-nosimd.wasm']) {
      assert.ok(packJson(pack.stdout)[0].files.some((f) => f.path === `prebuilds/wasm32/${name}`), name);
    }
    fs.rmSync(path.join(work, packJson(pack.stdout)[0].filename));
    fs.rmSync(path.join(work, 'scripts', 'build-wasm.js'));
    fs.rmSync(path.join(work, 'prebuilds', 'wasm32'), { recursive: true });
    fs.rmSync(path.join(work, 'lib'), { recursive: true });
  });

  await t.test('ARGONITE_PACK_TARGETS checks some targets and says which it leaves out',
    { skip: missingBuild('prebuild') }, () => {
    const other = target === 'linux-arm' ? 'linux-x64' : 'linux-arm';
    fs.writeFileSync(path.join(work, 'scripts', 'targets.json'), JSON.stringify([target, other]));
    const refused = run('npm', ['pack', '--pack-destination', work], { cwd: work });
    assert.notEqual(refused.status, 0);
    assert.match(refused.stderr, new RegExp(`${other}: no prebuilds/${other}/argonite\\.node; run node scripts/prebuild\\.js --target ${other}`));
    const some = run('npm', ['pack', '--pack-destination', work], { cwd: work, env: { ...process.env, ARGONITE_PACK_TARGETS: target } });
    assert.equal(some.status, 0, some.stderr);
    assert.match(some.stderr, new RegExp(`ARGONITE_PACK_TARGETS leaves out ${other}`));
    const unknown = run('npm', ['pack', '--pack-destination', work], { cwd: work, env: { ...process.env, ARGONITE_PACK_TARGETS: 'beos-m68k' } });
    assert.notEqual(unknown.status, 0);
    assert.match(unknown.stderr, /ARGONITE_PACK_TARGETS names beos-m68k, not in scripts\/targets\.json/);
  });
});
