'use strict';
// argonite/wasm in a real browser: headless Chromium loads test/browser/index.html from a
// server on 127.0.0.1, once cross-origin isolated (COOP/COEP: workers) and once not (the build
// without threads), runs hash, hashRaw and verify in both forms and aborts, and posts what
// happened; the answers are the reference argon2 command's. Browser and servers are stopped.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { chromium, openPage } = require('./chromium');

const root = path.resolve(__dirname, '..', '..');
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
const runPage = (isolated) => openPage({
  page: '/test/browser/index.html', isolated, served: SERVED,
  data: { cases: CASES.map(({ expected, ...c }) => c), abort: ABORT, loadOptions: { wasmDir: '/build/wasm/' } },
});

// A raw result in a page without Buffer: a BufferStandIn, whose toString reads as Buffer's.
function expectedRow({ name, kind, expected }) {
  const row = { name, sync: expected, async: expected };
  if (kind !== 'hashRaw') return row;
  const bytes = Buffer.from(expected, 'hex');
  return { ...row, type: 'BufferStandIn true', strings: ['hex', 'base64', 'utf8'].map((e) => bytes.toString(e)) };
}

function checkAnswers(report) {
  assert.equal(report.failure, undefined, report.failure);
  assert.equal(report.hadBuffer, false);
  assert.deepEqual(report.exports, EXPORTS);
  assert.deepEqual(report.results, CASES.map(expectedRow));
  const aborted = { error: { code: 'Cancelled', message: 'AbortError' } };
  assert.deepEqual(report.signals, { replaced: aborted, before: aborted });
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
