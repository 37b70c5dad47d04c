'use strict';
// Run inside the empty project beside smoke.cjs: hashes made on one machine must verify, and raw
// hashes recompute to the same bytes, on another (little- and big-endian alike).
//   node cross_check.cjs [TABLE.json]
// Checks the table given (made elsewhere), then prints this machine's own table as one JSON line:
// { arch, checked, failures, rows }. Exits non-zero when a row of the given table fails.
const fs = require('node:fs');
const argonite = require('argonite');

const { Argon2d, Argon2i, Argon2id } = argonite.Algorithm;
// Small memory: the other side may be an emulator. Every variant and both versions, several
// lanes, an odd block count, short and long outputs, a secret, non-ASCII and empty passwords,
// bytes that are not UTF-8.
const CASES = [
  { algorithm: Argon2d, memoryCost: 64, timeCost: 1 },
  { algorithm: Argon2i, memoryCost: 64, timeCost: 2 },
  { algorithm: Argon2id, memoryCost: 64, timeCost: 1 },
  { algorithm: Argon2d, version: argonite.Version.V0x10, memoryCost: 32, timeCost: 3 },
  { algorithm: Argon2i, version: argonite.Version.V0x10, memoryCost: 40, timeCost: 1, parallelism: 2 },
  { algorithm: Argon2id, version: argonite.Version.V0x10, memoryCost: 48, timeCost: 2, parallelism: 3 },
  { algorithm: Argon2id, memoryCost: 101, timeCost: 1, parallelism: 4 },
  { algorithm: Argon2i, memoryCost: 256, timeCost: 1, parallelism: 1, outputLen: 64 },
  { algorithm: Argon2d, memoryCost: 72, timeCost: 2, parallelism: 8, outputLen: 10 },
  { algorithm: Argon2id, memoryCost: 64, timeCost: 1, secret: 'pepper' },
  { algorithm: Argon2id, memoryCost: 64, timeCost: 1, password: 'pässwörd ✓ 密码' },
  { algorithm: Argon2id, memoryCost: 64, timeCost: 1, password: '' },
  { algorithm: Argon2i, memoryCost: 64, timeCost: 1, password: Buffer.from([0xff, 0x00, 0xc3, 0x28]) },
];

function options(row) {
  const { password, secret, salt, ...rest } = row;
  return { ...rest, ...(secret ? { secret: Buffer.from(secret) } : {}), ...(salt ? { salt: Buffer.from(salt, 'hex') } : {}) };
}
const passwordOf = (row) => (row.password && typeof row.password === 'object' ? Buffer.from(row.password.hex, 'hex') : row.password ?? 'password');

function make() {
  return CASES.map((c, i) => {
    const row = { ...c, ...(Buffer.isBuffer(c.password) ? { password: { hex: c.password.toString('hex') } } : {}) };
    const password = passwordOf(row);
    row.phc = argonite.hashSync(password, options(row));
    // Raw hashes need their salt carried over; a different one per row.
    row.salt = Buffer.alloc(8 + i, i + 1).toString('hex');
    row.raw = argonite.hashRawSync(password, options(row)).toString('hex');
    return row;
  });
}

function check(rows) {
  const failures = [];
  rows.forEach((row, i) => {
    const password = passwordOf(row);
    const secret = row.secret ? { secret: Buffer.from(row.secret) } : {};
    if (argonite.verifySync(row.phc, password, secret) !== true) failures.push(`row ${i}: ${row.phc} does not verify`);
    if (argonite.verifySync(row.phc, Buffer.concat([Buffer.from(password), Buffer.from('x')]), secret) !== false) {
      failures.push(`row ${i}: ${row.phc} verifies a wrong password`);
    }
    const raw = argonite.hashRawSync(password, options(row)).toString('hex');
    if (raw !== row.raw) failures.push(`row ${i}: raw ${raw}, made elsewhere ${row.raw}`);
  });
  return failures;
}

const given = process.argv[2] ? JSON.parse(fs.readFileSync(process.argv[2], 'utf8')) : null;
const failures = given ? check(given.rows) : [];
if (given && given.rows.length !== CASES.length) failures.push(`the table has ${given.rows.length} rows, not ${CASES.length}`);
console.log(JSON.stringify({ arch: process.arch, from: given?.arch ?? null, checked: given ? given.rows.length : 0,
  failures, rows: make() }));
process.exitCode = failures.length ? 1 : 0;
