'use strict';
// The package as users get it: the CommonJS and ES module entries, the packed file list, and the
// one-file prebuilt binary, loaded from an unpacked tarball with no build/.
const test = require('node:test');
const assert = require('node:assert/strict');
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

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { encoding: 'utf8', ...options });
  assert.equal(result.error, undefined);
  return result;
}

test('entries', async (t) => {
  await t.test('require gives the native exports object itself', () => {
    assert.equal(require('argonite'), native);
  });

  await t.test('import gives every native export by name, and the object as default', async () => {
    const esm = await import('argonite');
    assert.equal(esm.default, native);
    assert.deepEqual(Object.keys(esm).filter((k) => k !== 'default').sort(), Object.keys(native).sort());
    for (const key of Object.keys(native)) assert.equal(esm[key], native[key], key);
  });

  await t.test('argonite/tools is the same module from both', async () => {
    const cjs = require('argonite/tools');
    const esm = await import('argonite/tools');
    assert.equal(esm.default, cjs);
    for (const key of Object.keys(cjs)) assert.equal(esm[key], cjs[key], key);
  });
});

test('prebuilt binary', { skip: !fs.existsSync(prebuilt) && 'no prebuild: run npm run prebuild' }, async (t) => {
  await t.test('is one file: no RUNPATH, needs only the C library, exports one symbol', () => {
    assert.deepEqual(checkBinary(target, prebuilt).failures, []);
    assert.doesNotMatch(run('readelf', ['-d', prebuilt]).stdout, /RUNPATH|RPATH|mimalloc|libstdc\+\+/);
    assert.deepEqual(fs.readdirSync(prebuildDir).sort(), ['argonite.node', 'mimalloc.LICENSE']);
  });

  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'argonite-pack-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));
  const pack = run('npm', ['pack', '--json', '--pack-destination', work], { cwd: root });
  assert.equal(pack.status, 0, pack.stderr);
  const [{ filename, files }] = JSON.parse(pack.stdout);
  const packed = files.map((f) => f.path);

  await t.test('the tarball holds the entries, types, tools, command line and prebuild', () => {
    for (const file of ['index.js', 'index.mjs', 'index.d.ts', 'lib/binding.js', 'tools/index.js',
      'tools/index.mjs', 'tools/index.d.ts', 'bin/argonite.js', 'scripts/install.js', 'scripts/build.js',
      `prebuilds/${target}/argonite.node`, `prebuilds/${target}/mimalloc.LICENSE`]) {
      assert.ok(packed.includes(file), `${file} is not packed`);
    }
    assert.deepEqual(packed.filter((f) => /^(test|build|bench)\//.test(f)), []);
  });

  const app = path.join(work, 'app');
  const installed = path.join(app, 'node_modules', 'argonite');
  fs.mkdirSync(installed, { recursive: true });
  assert.equal(run('tar', ['-xzf', path.join(work, filename), '-C', installed, '--strip-components=1']).status, 0);

  await t.test('the install step keeps the prebuild and compiles nothing', () => {
    const install = run(process.execPath, ['scripts/install.js'], { cwd: installed });
    assert.equal(install.status, 0, install.stderr);
    assert.match(install.stdout, new RegExp(`using prebuilds/${target}/argonite.node`));
    assert.equal(fs.existsSync(path.join(installed, 'build')), false);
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
    fs.copyFileSync(path.join(installed, 'lib', 'binding.js'), path.join(bundle, 'lib', 'binding.js'));
    const child = run(process.execPath, ['-p', 'require("./dist/lib/binding.js").load().file'],
      { cwd: app, env: { ...process.env, NODE_OPTIONS: '' } });
    assert.equal(child.status, 0, child.stderr);
    assert.equal(child.stdout.trim(), path.join(fs.realpathSync(installed), 'prebuilds', target, 'argonite.node'));
  });

  await t.test('a bundled copy with no installed package says to mark argonite external', () => {
    const alone = fs.mkdtempSync(path.join(work, 'alone-'));
    fs.mkdirSync(path.join(alone, 'lib'));
    fs.copyFileSync(path.join(installed, 'lib', 'binding.js'), path.join(alone, 'lib', 'binding.js'));
    const child = run(process.execPath, ['-e', `
      try { require('./lib/binding.js').load(); } catch (e) { console.log(e.code); console.log(e.message); }`],
      { cwd: alone });
    assert.match(child.stdout, /^MODULE_NOT_FOUND\nargonite: no native addon loads on .*bundled.*external/);
    assert.match(child.stdout, /node_modules\/argonite: not found beside the bundle/);
    assert.doesNotMatch(child.stdout, /--build-from-source/);
  });

  await t.test('with neither, loading fails naming what it tried', () => {
    fs.rmSync(path.join(installed, 'prebuilds'), { recursive: true });
    const child = run(process.execPath, ['-e', `
      try { require('argonite'); } catch (e) { console.log(e.code); console.log(e.message); }`], { cwd: app });
    assert.match(child.stdout, /^MODULE_NOT_FOUND\nargonite: no native addon loads on /);
    assert.match(child.stdout, /build\/Release\/argonite\.node: not found/);
    assert.match(child.stdout, /--build-from-source/);
  });
});
