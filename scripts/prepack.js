#!/usr/bin/env node
'use strict';
// npm's prepack step: the tarball carries a prebuilt binary for every target in
// scripts/targets.json, built from the sources being packed. Without them an install from the
// tarball would have to compile, so packing stops here and says what to run.
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const host = `${process.platform}-${process.arch}`;
// ELF e_machine of each Node.js arch name.
const ELF_MACHINES = { ia32: 3, arm: 40, x64: 62, arm64: 183 };
const SOURCES = ['src', 'cmake', 'CMakeLists.txt'];

function newest(file) {
  if (!fs.existsSync(file)) return 0;
  const stat = fs.statSync(file);
  if (!stat.isDirectory()) return stat.mtimeMs;
  return Math.max(0, ...fs.readdirSync(file).map((name) => newest(path.join(file, name))));
}

// What is wrong with the binary of one target, or null.
function problem(target, sourcesChanged) {
  const [platform, arch] = target.split('-');
  const dir = path.join('prebuilds', target);
  const files = ['argonite.node', ...(platform === 'linux' ? ['libmimalloc.so.2'] : [])];
  const missing = files.filter((name) => !fs.existsSync(path.join(root, dir, name)));
  if (missing.length) return `no ${missing.map((name) => path.join(dir, name)).join(' and ')}`;
  const addon = path.join(root, dir, 'argonite.node');
  if (fs.statSync(addon).mtimeMs < sourcesChanged) return `${path.join(dir, 'argonite.node')} is older than the sources`;
  if (platform === 'linux' && ELF_MACHINES[arch] !== undefined) {
    const header = Buffer.alloc(20);
    const fd = fs.openSync(addon, 'r');
    fs.readSync(fd, header, 0, header.length, 0);
    fs.closeSync(fd);
    const elf = header.subarray(0, 4).equals(Buffer.from('\x7fELF', 'latin1'));
    const machine = header[5] === 2 ? header.readUInt16BE(18) : header.readUInt16LE(18);
    if (!elf || machine !== ELF_MACHINES[arch]) {
      return `${path.join(dir, 'argonite.node')} is not a ${arch} shared object (ELF machine ${elf ? machine : 'none'})`;
    }
  }
  return null;
}

const targetsFile = path.join(root, 'scripts', 'targets.json');
const targets = JSON.parse(fs.readFileSync(targetsFile, 'utf8'));
const sourcesChanged = Math.max(...SOURCES.map((name) => newest(path.join(root, name))));
const problems = [];
for (const target of targets) {
  const wrong = problem(target, sourcesChanged);
  if (!wrong) continue;
  const how = target === host ? 'npm run prebuild'
    : `node scripts/prebuild.js --target ${target} with its toolchain (see scripts/prebuild.js), or npm run prebuild on a ${target} machine`;
  problems.push(`${target}: ${wrong}; run ${how}`);
}
if (problems.length) {
  console.error('prepack: the tarball would lack the prebuilt binaries of scripts/targets.json, and installing it ' +
    `would need a compiler:\n  ${problems.join('\n  ')}`);
  process.exit(1);
}
// stderr: npm pack --json keeps stdout for its own answer.
console.error(`prepack: prebuilt binaries for ${targets.join(', ')}`);
