'use strict';
// The peers the suites compare with are loaded through a probe in a child process: one that
// cannot serve in this runtime is a skip with its reason, and the suite that asked goes on.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { loadPeer } = require('./helpers');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'argonite-peer-probe-'));
test.after(() => fs.rmSync(work, { recursive: true, force: true }));
const fake = (name, body) => {
  const file = path.join(work, `${name}.js`);
  fs.writeFileSync(file, `'use strict';\n${body}\n`);
  return file;
};

test('a peer that cannot serve is a skip with its reason, and this process lives on', () => {
  // Killed from outside, as a crash would end it: a runtime may emulate its own process.kill of
  // itself, and may handle a SIGSEGV sent from outside. The shell's own kill: a minimal system
  // may have no kill program.
  const crash = "require('node:child_process').execFileSync('sh', ['-c', 'kill -KILL ' + process.pid]);";
  const cases = [
    ...(process.platform === 'win32' ? [] : [['crashes its process on load', fake('crashes', crash),
      /its probe was killed by SIGKILL/]]),
    ['throws on load', fake('throws', "throw new Error('no binary for this runtime');"),
      /its probe exited 3 \(no binary for this runtime\)/],
    ['fails its first hash', fake('rejects', "exports.hash = async () => { throw new Error('hash failed'); };"),
      /its probe exited 3 \(hash failed\)/],
    ['verifies its own hash as false', fake('wrong', "exports.hash = async () => 'x'; exports.verify = async () => false;"),
      /its probe exited 3 \(verify of its own hash gave false\)/],
    ['is not installed', path.join(work, 'absent.js'), /not installed/],
  ];
  for (const [name, file, reason] of cases) {
    const { peer, skipWithoutPeer } = loadPeer(file);
    assert.equal(peer, null, name);
    assert.match(skipWithoutPeer, reason, name);
  }
});

test('a peer that works is loaded here, once', () => {
  const file = fake('works', "exports.loads = (exports.loads ?? 0) + 1;\n" +
    "exports.hash = async (p) => `h:${p}`; exports.verify = async (h, p) => h === `h:${p}`;");
  const first = loadPeer(file);
  assert.equal(first.skipWithoutPeer, false);
  assert.equal(first.peer, require(file));
  assert.equal(loadPeer(file), first);
});
