'use strict';
// Run inside an empty project that holds only the unpacked tarball as node_modules/argonite:
// the binary the loader picks for this runtime hashes, verifies, runs async and aborts.
// Prints one JSON line; exits non-zero on any wrong answer.
const assert = require('node:assert/strict');
const path = require('node:path');

async function main() {
  // The loader itself, by path: the package exports only its entries.
  const { load } = require(path.join(__dirname, 'node_modules', 'argonite', 'lib', 'binding.js'));
  const file = load().file;
  const argonite = require('argonite');
  const cheap = { memoryCost: 64, timeCost: 1 };

  const phc = argonite.hashSync('correct horse', cheap);
  assert.match(phc, /^\$argon2id\$v=19\$m=64,t=1,p=1\$/);
  assert.equal(argonite.verifySync(phc, 'correct horse'), true);
  assert.equal(argonite.verifySync(phc, 'wrong'), false);
  // The runner compares these bytes with the reference tool's.
  const raw = argonite.hashRawSync('password', { ...cheap, salt: Buffer.from('somesaltsomesalt'), outputLen: 16 });
  assert.equal(raw.length, 16);

  const second = await argonite.hash('correct horse', { ...cheap, algorithm: argonite.Algorithm.Argon2i });
  assert.equal(await argonite.verify(second, 'correct horse'), true);
  assert.equal(await argonite.verify(second, 'wrong'), false);

  const controller = new AbortController();
  const pending = argonite.hash('pw', { memoryCost: 65536, timeCost: 20 }, controller.signal);
  controller.abort();
  await assert.rejects(pending, { code: 'Cancelled', message: 'AbortError' });

  console.log(JSON.stringify({ ok: true, file: path.relative(process.cwd(), file).split(path.sep).join('/'),
    platform: process.platform, arch: process.arch, raw: Buffer.from(raw).toString('hex') }));
}

main().catch((error) => {
  console.log(JSON.stringify({ ok: false, error: String(error && error.stack || error) }));
  process.exitCode = 1;
});
