'use strict';
// argonite/wasm in a real browser: headless Chromium loads test/browser/index.html from a
// server on 127.0.0.1, once cross-origin isolated (COOP/COEP: workers) and once not (the build
// without threads), runs hash, hashRaw and verify in both forms and an abort, and posts what
// happened; the answers are the reference argon2 command's. Browser and servers are stopped.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');

const root = path.resolve(__dirname, '..', '..');
const chromium = ['chromium', 'chromium-browser'].find((name) =>
  spawnSync(name, ['--version'], { stdio: 'ignore' }).status === 0);
const built = ['argonite.wasm', 'argonite-st.wasm']
  .every((name) => fs.existsSync(path.join(root, 'build', 'wasm', name)));
const skip = !chromium ? 'chromium is not installed (apt-get install chromium)'
  : !built ? 'no WebAssembly build: node scripts/build-wasm.js' : false;

const EXPORTS = ['Algorithm', 'Version', 'hash', 'hashSync', 'hashRaw', 'hashRawSync', 'verify',
  'verifySync', 'HashTask', 'RawHashTask', 'VerifyTask'];
// From `argon2 SALT -id -k 256 -t 2 -p 2 -e` and the like.
const CASES = [
  { name: 'argon2id PHC', kind: 'hash', password: 'password', salt: 'somesaltsomesalt',
    options: { algorithm: 2, memoryCost: 256, timeCost: 2, parallelism: 2 },
    expected: '$argon2id$v=19$m=256,t=2,p=2$c29tZXNhbHRzb21lc2FsdA$wRLS7mudUUQT+AYkMYeVIYbo8Zysq4DyCoI9VJ8RHSw' },
  { name: 'argon2d raw, 24 bytes', kind: 'hashRaw', password: 'password', salt: 'somesaltsomesalt',
    options: { algorithm: 0, memoryCost: 64, timeCost: 1, parallelism: 1, outputLen: 24 },
    expected: '1f1372c0a4ada0ab8f8b3703c95afdf666b19f45507b309d' },
  { name: 'argon2i v=16, right password', kind: 'verify', password: 'correct horse',
    hashed: '$argon2i$v=16$m=128,t=3,p=1$c2FsdHNhbHRzYWx0c2FsdA$hYhvX7OXobUqhOXzLaJNT8/pDp2R7NpbkiF4ytaBoFo',
    expected: true },
  { name: 'argon2i v=16, wrong password', kind: 'verify', password: 'correct horsE',
    hashed: '$argon2i$v=16$m=128,t=3,p=1$c2FsdHNhbHRzYWx0c2FsdA$hYhvX7OXobUqhOXzLaJNT8/pDp2R7NpbkiF4ytaBoFo',
    expected: false },
];
// 256 MiB and three passes: seconds of work, aborted 100 ms in.
const ABORT = { options: { memoryCost: 262144, timeCost: 3 }, afterMs: 100 };

const SERVED = ['/lib/', '/build/wasm/', '/node_modules/@emnapi/', '/test/browser/'];
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.json': 'application/json' };

// Serves the page and what it loads, the cases, and takes one report.
function startServer(isolated) {
  let deliver;
  const report = new Promise((resolve) => { deliver = resolve; });
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const headers = { 'Cache-Control': 'no-store' };
    if (isolated) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
    }
    if (request.method === 'POST' && url.pathname === '/report') {
      const chunks = [];
      request.on('data', (chunk) => chunks.push(chunk));
      request.on('end', () => {
        response.writeHead(204, headers).end();
        deliver(JSON.parse(Buffer.concat(chunks).toString('utf8')));
      });
      return;
    }
    if (url.pathname === '/cases') {
      const cases = CASES.map(({ expected, ...c }) => c);
      response.writeHead(200, { ...headers, 'Content-Type': TYPES['.json'] });
      response.end(JSON.stringify({ cases, abort: ABORT }));
      return;
    }
    const file = path.join(root, path.normalize(url.pathname));
    if (!SERVED.some((prefix) => url.pathname.startsWith(prefix)) || !file.startsWith(root) ||
        !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, headers).end();
      return;
    }
    response.writeHead(200, { ...headers, 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, report })));
}

// Opens the page in a fresh headless Chromium and waits for its report (at most 90 s).
async function runPage(isolated) {
  const { server, report } = await startServer(isolated);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'argonite-chromium-'));
  const flags = ['--headless=new', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run', '--no-default-browser-check',
    `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  const url = `http://127.0.0.1:${server.address().port}/test/browser/index.html`;
  const browser = spawn(chromium, [...flags, url], { detached: true, stdio: 'ignore' });
  const exited = new Promise((resolve) => browser.on('exit', resolve));
  let timer;
  try {
    return await Promise.race([report, exited.then(() => ({ failure: 'chromium exited before reporting' })),
      new Promise((resolve) => { timer = setTimeout(() => resolve({ failure: 'no report within 90 s' }), 90000); })]);
  } finally {
    clearTimeout(timer);
    // The browser's own process group, started above.
    try { process.kill(-browser.pid, 'SIGTERM'); } catch {}
    await Promise.race([exited, new Promise((resolve) => setTimeout(resolve, 5000))]);
    try { process.kill(-browser.pid, 'SIGKILL'); } catch {}
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

function checkAnswers(report) {
  assert.equal(report.failure, undefined, report.failure);
  assert.equal(report.hadBuffer, false);
  assert.deepEqual(report.exports, EXPORTS);
  assert.deepEqual(report.results, CASES.map(({ name, expected }) => ({ name, sync: expected, async: expected })));
}

test('Chromium, cross-origin isolated: async calls on Web Workers, known answers, an abort', { skip, timeout: 120000 }, async () => {
  const report = await runPage(true);
  checkAnswers(report);
  assert.equal(report.isolated, true);
  assert.equal(report.workers, true);
  const { error, ms, ticks } = report.abort;
  assert.deepEqual(error, { code: 'Cancelled', message: 'AbortError' });
  // Rejected soon after the abort, while this thread kept running its timers.
  assert.ok(ms < ABORT.afterMs + 1000, `the abort took ${ms} ms to reject`);
  assert.ok(ticks >= 5, `the page's thread ran its timer only ${ticks} times`);
  console.log(`abort rejected after ${Math.round(ms)} ms, ${ticks} timer ticks meanwhile`);
});

test('Chromium, not isolated: the build without threads gives the same answers', { skip, timeout: 120000 }, async () => {
  const report = await runPage(false);
  checkAnswers(report);
  assert.equal(report.isolated, false);
  assert.equal(report.workers, false);
});
