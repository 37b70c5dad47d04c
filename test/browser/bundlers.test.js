'use strict';
// argonite/wasm in an app as bundlers build it: vite (production build and dev server), esbuild
// and webpack 5, each from node_modules/argonite as npm installs it, in headless Chromium, once
// cross-origin isolated (async calls on Web Workers, an abort) and once not. Every answer is
// the native build's.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const { chromium, openPage } = require('./chromium');
const { installedCopy, hasWasm, root } = require('../js/fixtures/installed_copy');

const major = Number(process.versions.node.split('.')[0]);
const nativeFile = path.join(root, 'build', 'Release', 'argonite.node');
const installed = (name) => fs.existsSync(path.join(root, 'node_modules', name, 'package.json'));
const skip = !chromium ? 'chromium is not installed (apt-get install chromium)'
  : !hasWasm ? 'no WebAssembly build: node scripts/build-wasm.js'
  : !fs.existsSync(nativeFile) ? 'no native build to compare with: npm run build:addon'
  : !['vite', 'esbuild', 'webpack', 'webpack-cli'].every(installed) ? 'the bundlers are not installed (npm install)'
  : false;
const needsNode20 = major < 20 ? 'vite 8 and webpack-cli need Node 20 or later' : false;

const CASES = [
  { name: 'argon2id PHC', kind: 'hash', password: 'password', salt: 'somesaltsomesalt',
    options: { algorithm: 2, memoryCost: 256, timeCost: 2, parallelism: 2 } },
  { name: 'argon2i raw, 40 bytes', kind: 'hashRaw', password: 'pässword', salt: 'saltsaltsaltsalt',
    options: { algorithm: 1, memoryCost: 64, timeCost: 3, parallelism: 1, outputLen: 40 } },
  // A lone surrogate is U+FFFD, as Buffer.from(string) makes it.
  { name: 'lone surrogate', kind: 'hashRaw', password: 'a\uD800b', salt: 'saltsaltsaltsalt',
    options: { memoryCost: 64, timeCost: 1, outputLen: 16 } },
  { name: 'argon2d v=16, right password', kind: 'verify', password: 'correct horse', salt: 'somesaltsomesalt',
    options: { algorithm: 0, version: 0, memoryCost: 128, timeCost: 1 } },
  { name: 'argon2d v=16, wrong password', kind: 'verify', password: 'correct horsE', salt: 'somesaltsomesalt',
    options: { algorithm: 0, version: 0, memoryCost: 128, timeCost: 1 }, wrong: true },
];
// 256 MiB and three passes: seconds of work, aborted 100 ms in.
const ABORT = { options: { memoryCost: 262144, timeCost: 3 }, afterMs: 100 };

// The page's cases and what the native build answers for each.
function casesAndAnswers() {
  const native = require(nativeFile);
  const cases = [];
  const expected = [];
  for (const c of CASES) {
    const options = { ...c.options, salt: Buffer.from(c.salt) };
    if (c.kind === 'hash') {
      cases.push(c);
      const phc = native.hashSync(c.password, options);
      expected.push({ name: c.name, sync: phc, async: phc });
    } else if (c.kind === 'hashRaw') {
      cases.push(c);
      const raw = native.hashRawSync(c.password, options);
      expected.push({ name: c.name, sync: raw.toString('hex'), async: raw.toString('hex'),
        type: 'BufferStandIn true', strings: ['hex', 'base64', 'utf8'].map((e) => raw.toString(e)) });
    } else {
      const hashed = native.hashSync('correct horse', options);
      cases.push({ name: c.name, kind: 'verify', password: c.password, hashed });
      expected.push({ name: c.name, sync: !c.wrong, async: !c.wrong });
    }
  }
  return { cases, expected };
}

const APP = {
  'src/main.mjs': "import * as wasm from 'argonite/wasm';\nimport { main } from './cases.mjs';\n\nmain(wasm);\n",
  'index.html': '<!doctype html>\n<meta charset="utf-8">\n<title>argonite app</title>\n<script type="module" src="/src/main.mjs"></script>\n',
  // The dev server sends the isolation headers when asked and passes the test's requests on.
  'vite.config.mjs': `const isolated = process.env.ARGONITE_ISOLATED === '1';
const report = 'http://127.0.0.1:' + process.env.ARGONITE_REPORT_PORT;
export default {
  logLevel: 'warn',
  server: {
    headers: isolated ? { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' } : {},
    proxy: { '/data': report, '/report': report },
  },
};
`,
  'webpack.config.js': `module.exports = {
  mode: 'production', entry: './src/main.mjs',
  output: { path: __dirname + '/dist-webpack', filename: 'main.js', clean: true },
};
`,
};
// The page of the esbuild and webpack bundles, written into their output folders.
const BUNDLE_PAGE = '<!doctype html>\n<meta charset="utf-8">\n<title>argonite app</title>\n<script type="module" src="main.js"></script>\n';

function runTool(args, cwd) {
  const [command, ...rest] = args[0].endsWith('.js') ? [process.execPath, ...args] : args;
  const result = spawnSync(command, rest, { cwd, encoding: 'utf8', timeout: 120000 });
  assert.equal(result.status, 0, `${args.join(' ')}:\n${result.stdout}${result.stderr}`);
  return `${result.stdout}${result.stderr}`;
}
const tool = (file) => path.join(root, 'node_modules', file);

// A port free now, for the dev server (which, quiet, does not print the one it took).
function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Starts `vite` (the dev server), proxying to the test server's port; resolves to its origin
// once it answers. Stopped by stop().
function startVite(app, reportPort, isolated) {
  let output = '';
  let child = null;
  const origin = freePort().then((port) => new Promise((resolve, reject) => {
    child = spawn(process.execPath, [tool('vite/bin/vite.js'), '--host', '127.0.0.1', '--port', String(port), '--strictPort'], {
      cwd: app, detached: true, stdio: ['ignore', 'pipe', 'pipe'],
      env: { ...process.env, ARGONITE_REPORT_PORT: String(reportPort), ARGONITE_ISOLATED: isolated ? '1' : '0', NO_COLOR: '1' },
    });
    child.stdout.on('data', (chunk) => { output += chunk; });
    child.stderr.on('data', (chunk) => { output += chunk; });
    child.on('exit', (code) => reject(new Error(`vite exited (${code}):\n${output}`)));
    const started = Date.now();
    const poll = () => {
      const request = http.get({ host: '127.0.0.1', port, path: '/index.html' }, (response) => {
        response.resume();
        resolve(`http://127.0.0.1:${port}`);
      });
      request.on('error', () => {
        if (Date.now() - started > 30000) reject(new Error(`vite did not answer:\n${output}`));
        else setTimeout(poll, 100);
      });
    };
    poll();
  }));
  const stop = async () => {
    if (!child || child.exitCode !== null) return;
    const exited = new Promise((resolve) => child.once('exit', resolve));
    try { process.kill(-child.pid, 'SIGTERM'); } catch {}
    await Promise.race([exited, new Promise((resolve) => setTimeout(resolve, 5000))]);
    try { process.kill(-child.pid, 'SIGKILL'); } catch {}
  };
  return { origin, stop, output: () => output };
}

test('bundled apps in Chromium give the native answers', { skip, timeout: 600000 }, async (t) => {
  const { app, remove } = installedCopy({ native: false, prefix: 'argonite-bundled-' });
  t.after(remove);
  for (const [file, text] of Object.entries(APP)) {
    fs.mkdirSync(path.dirname(path.join(app, file)), { recursive: true });
    fs.writeFileSync(path.join(app, file), text);
  }
  fs.copyFileSync(path.join(__dirname, 'cases.mjs'), path.join(app, 'src', 'cases.mjs'));
  const { cases, expected } = casesAndAnswers();

  const check = async (report, isolated) => {
    assert.equal(report.failure, undefined, report.failure);
    assert.equal(report.isolated, isolated);
    assert.equal(report.workers, isolated);
    assert.equal(report.hadBuffer, false);
    assert.deepEqual(report.results, expected);
    const aborted = { error: { code: 'Cancelled', message: 'AbortError' } };
    assert.deepEqual(report.signals, { replaced: aborted, before: aborted });
    if (isolated) {
      assert.deepEqual(report.abort.error, { code: 'Cancelled', message: 'AbortError' });
      assert.ok(report.abort.ms < ABORT.afterMs + 1000, `the abort took ${report.abort.ms} ms`);
    }
  };
  const data = (loadOptions = {}) => ({ cases, abort: ABORT, loadOptions });

  // Built into a folder, served as it is.
  const builds = [
    { name: 'vite build', skip: needsNode20, dir: 'dist', page: '/index.html',
      build: () => runTool([tool('vite/bin/vite.js'), 'build', '--logLevel', 'warn'], app) },
    // esbuild leaves new URL(..., import.meta.url) alone: the worker is a second entry point and
    // the wasm files are copied beside the bundle, which load() is told about.
    { name: 'esbuild', skip: false, dir: 'dist-esbuild', page: '/bundle.html', loadOptions: { wasmDir: './' },
      build: () => {
        const esbuild = tool('esbuild/bin/esbuild');
        const out = path.join(app, 'dist-esbuild');
        const log = runTool([esbuild, 'src/main.mjs', '--bundle', '--format=esm', `--outfile=${out}/main.js`, '--log-level=warning'], app) +
          runTool([esbuild, 'node_modules/argonite/lib/browser-worker.mjs', '--bundle', '--format=esm',
            `--outfile=${out}/browser-worker.mjs`, '--log-level=warning'], app);
        for (const name of ['argonite.wasm', 'argonite-st.wasm']) {
          fs.copyFileSync(path.join(app, 'node_modules', 'argonite', 'prebuilds', 'wasm32', name), path.join(out, name));
        }
        fs.writeFileSync(path.join(out, 'bundle.html'), BUNDLE_PAGE);
        return log;
      } },
    { name: 'webpack 5', skip: needsNode20, dir: 'dist-webpack', page: '/bundle.html',
      build: () => {
        const log = runTool([tool('webpack-cli/bin/cli.js')], app);
        fs.writeFileSync(path.join(app, 'dist-webpack', 'bundle.html'), BUNDLE_PAGE);
        return log;
      } },
  ];
  for (const build of builds) {
    await t.test(build.name, { skip: build.skip }, async (t) => {
      const log = build.build();
      assert.doesNotMatch(log, /warn|error/i, log);
      for (const isolated of [true, false]) {
        await t.test(isolated ? 'cross-origin isolated: workers' : 'not isolated: no threads', async () => {
          const report = await openPage({ page: build.page, isolated, served: ['/'], dir: path.join(app, build.dir),
            data: data(build.loadOptions) });
          await check(report, isolated);
        });
      }
    });
  }

  await t.test('vite dev server', { skip: needsNode20 }, async (t) => {
    for (const isolated of [true, false]) {
      await t.test(isolated ? 'cross-origin isolated: workers' : 'not isolated: no threads', async () => {
        let vite;
        try {
          const report = await openPage({ page: '/index.html', isolated, data: data(), origin: (port) => {
            vite = startVite(app, port, isolated);
            return vite.origin;
          } });
          await check(report, isolated);
          assert.doesNotMatch(vite.output(), /error/i, vite.output());
        } finally {
          await vite?.stop();
        }
      });
    }
  });
});
