'use strict';
// Opens one page in a fresh headless Chromium, served from 127.0.0.1 with or without COOP/COEP,
// and returns the JSON the page posts to /report. The browser (its own process group), the
// server and the profile are gone when this returns.
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');

const root = path.resolve(__dirname, '..', '..');
const chromium = ['chromium', 'chromium-browser'].find((name) =>
  spawnSync(name, ['--version'], { stdio: 'ignore' }).status === 0) ?? null;

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.json': 'application/json' };

// `served`: path prefixes of `dir` (default the checkout) the page may load; `data`: JSON
// answered at /data.
function startServer({ isolated, served, data, dir = root }) {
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
    if (url.pathname === '/data') {
      response.writeHead(200, { ...headers, 'Content-Type': TYPES['.json'] });
      response.end(JSON.stringify(data ?? null));
      return;
    }
    const file = path.join(dir, path.normalize(url.pathname));
    if (!served.some((prefix) => url.pathname.startsWith(prefix)) || !file.startsWith(dir) ||
        !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, headers).end();
      return;
    }
    response.writeHead(200, { ...headers, 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, report })));
}

// Chromium's sandbox needs user namespaces or a setuid helper (Debian's chromium-sandbox, not
// installed by default): as root, in a chroot and in most containers it cannot start, and
// Chromium exits at once ("No usable sandbox!"). The pages are the project's own, served from
// 127.0.0.1, so there the browser runs without it.
let sandbox;
function sandboxFlags() {
  if (sandbox) return sandbox;
  if (process.getuid && process.getuid() === 0) return (sandbox = ['--no-sandbox']);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'argonite-chromium-'));
  const probe = spawnSync(chromium, ['--headless', '--disable-gpu', `--user-data-dir=${profile}`,
    '--dump-dom', 'about:blank'], { encoding: 'utf8', timeout: 60000 });
  fs.rmSync(profile, { recursive: true, force: true });
  sandbox = probe.status !== 0 && /sandbox/i.test(probe.stderr ?? '') ? ['--no-sandbox'] : [];
  return sandbox;
}

// `origin(port)`: resolves to where the page is when another server serves it (a dev server,
// started then, proxying /data and /report to this one's port); default this server.
async function openPage({ page, isolated, served = [], data, dir, origin, timeoutMs = 90000 }) {
  const { server, report } = await startServer({ isolated, served, data, dir });
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'argonite-chromium-'));
  const flags = ['--headless', '--disable-gpu', '--disable-quic', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run', '--no-default-browser-check',
    `--user-data-dir=${profile}`];
  flags.push(...sandboxFlags());
  const { port } = server.address();
  let url;
  try {
    url = `${origin ? await origin(port) : `http://127.0.0.1:${port}`}${page}`;
  } catch (error) {
    await new Promise((resolve) => server.close(resolve));
    fs.rmSync(profile, { recursive: true, force: true });
    throw error;
  }
  const browser = spawn(chromium, [...flags, url], { detached: true, stdio: 'ignore' });
  const exited = new Promise((resolve) => browser.on('exit', resolve));
  let timer;
  try {
    return await Promise.race([
      report,
      exited.then(() => ({ failure: 'chromium exited before reporting' })),
      new Promise((resolve) => {
        timer = setTimeout(() => resolve({ failure: `no report within ${timeoutMs} ms` }), timeoutMs);
      }),
    ]);
  } finally {
    clearTimeout(timer);
    try { process.kill(-browser.pid, 'SIGTERM'); } catch {}
    await Promise.race([exited, new Promise((resolve) => setTimeout(resolve, 5000))]);
    try { process.kill(-browser.pid, 'SIGKILL'); } catch {}
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

module.exports = { chromium, openPage, startServer };
