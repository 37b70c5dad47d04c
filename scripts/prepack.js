#!/usr/bin/env node
'use strict';
// npm's prepack step: the tarball carries a prebuilt binary for every target in
// scripts/targets.json, built from the sources being packed. Without them an install from the
// tarball would have to compile, so packing stops here and says what to run.
// ARGONITE_PACK_TARGETS=linux-x64[,...] checks only those (a test's tarball for this machine);
// the step then says which targets the tarball lacks.
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const host = `${process.platform}-${process.arch}`;
// The machine field of each Node.js arch name: ELF e_machine, PE/COFF Machine.
const ELF_MACHINES = { ia32: 3, ppc64: 21, s390x: 22, arm: 40, x64: 62, arm64: 183 };
const PE_MACHINES = { ia32: 0x14c, x64: 0x8664, arm64: 0xaa64 };
const SOURCES = ['src', 'cmake', 'CMakeLists.txt'];

function newest(file) {
  if (!fs.existsSync(file)) return 0;
  const stat = fs.statSync(file);
  if (!stat.isDirectory()) return stat.mtimeMs;
  return Math.max(0, ...fs.readdirSync(file).map((name) => newest(path.join(file, name))));
}

// The architecture a shared object was built for, as a Node.js arch name ('?' when unknown), or
// null when the file is neither ELF nor PE.
function archOf(binary) {
  const pick = (machines, machine) => Object.keys(machines).find((arch) => machines[arch] === machine) ?? '?';
  if (binary.length >= 20 && binary.subarray(0, 4).equals(Buffer.from('\x7fELF', 'latin1'))) {
    return pick(ELF_MACHINES, binary[5] === 2 ? binary.readUInt16BE(18) : binary.readUInt16LE(18));
  }
  if (binary.length >= 64 && binary.toString('latin1', 0, 2) === 'MZ') {
    const pe = binary.readUInt32LE(60);
    if (binary.length >= pe + 6 && binary.toString('latin1', pe, pe + 4) === 'PE\0\0') {
      return pick(PE_MACHINES, binary.readUInt16LE(pe + 4));
    }
  }
  return null;
}

// The licences that each binary's linked-in parts ask to travel with it (scripts/prebuild.js
// writes them beside the binary).
const LICENCES = { 'win32-x64': ['mimalloc.LICENSE', 'mingw-w64.LICENSE'], 'win32-ia32': ['mimalloc.LICENSE', 'mingw-w64.LICENSE'],
  wasm32: ['emnapi.LICENSE'] };
const licencesOf = (target) => LICENCES[target] ?? ['mimalloc.LICENSE'];
function missingLicence(target) {
  const name = licencesOf(target).find((file) => !fs.existsSync(path.join(root, 'prebuilds', target, file)));
  return name ? `no ${path.join('prebuilds', target, name)}, the licence of what the binary links` : null;
}

// What is wrong with the binary of one target, or null.
function problem(target, sourcesChanged) {
  const arch = target.split('-')[1];
  const dir = path.join('prebuilds', target);
  const addon = path.join(root, dir, 'argonite.node');
  if (!fs.existsSync(addon)) return `no ${path.join(dir, 'argonite.node')}`;
  if (fs.statSync(addon).mtimeMs < sourcesChanged) return `${path.join(dir, 'argonite.node')} is older than the sources`;
  const binary = fs.readFileSync(addon);
  const built = archOf(binary);
  const known = Object.hasOwn(ELF_MACHINES, arch) || Object.hasOwn(PE_MACHINES, arch);
  if (known && built !== arch) return `${path.join(dir, 'argonite.node')} is not a ${arch} shared object (${built ?? 'not ELF or PE'})`;
  // A build linked against the shared mimalloc finds it beside itself.
  const shared = 'libmimalloc.so.2';
  if (binary.includes(`${shared}\0`) && !fs.existsSync(path.join(root, dir, shared))) {
    return `no ${path.join(dir, shared)}, which ${path.join(dir, 'argonite.node')} needs`;
  }
  return missingLicence(target);
}

// A bundle tells the installed package's version from the one it carries (lib/version.js).
const { version } = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));
const versionFile = path.join(root, 'lib', 'version.js');
if (fs.existsSync(versionFile) && require(versionFile).VERSION !== version) {
  console.error(`prepack: lib/version.js says ${require(versionFile).VERSION}, package.json ${version}; make them equal`);
  process.exit(1);
}

const targetsFile = path.join(root, 'scripts', 'targets.json');
const listed = JSON.parse(fs.readFileSync(targetsFile, 'utf8'));
// Set but empty means unset: every target.
const named = process.env.ARGONITE_PACK_TARGETS?.split(',').filter(Boolean) ?? [];
const only = named.length ? named : null;
const unknown = (only ?? []).filter((target) => !listed.includes(target) && target !== 'wasm32');
if (unknown.length) {
  console.error(`prepack: ARGONITE_PACK_TARGETS names ${unknown.join(', ')}, not in scripts/targets.json`);
  process.exit(1);
}
const targets = (only ?? listed).filter((target) => target !== 'wasm32');
const sourcesChanged = Math.max(...SOURCES.map((name) => newest(path.join(root, name))));
const problems = [];
for (const target of targets) {
  const wrong = problem(target, sourcesChanged);
  if (!wrong) continue;
  const how = target === host ? 'npm run prebuild'
    : `node scripts/prebuild.js --target ${target} with its toolchain (see scripts/prebuild.js), or npm run prebuild on a ${target} machine`;
  problems.push(`${target}: ${wrong}; run ${how}`);
}
// The WebAssembly build, the fallback where no binary loads, when this project makes one.
const WASM_FILES = ['argonite.wasm', 'argonite-st.wasm', 'argonite-nosimd.wasm'];
if (fs.existsSync(path.join(root, 'scripts', 'build-wasm.js')) && (!only || only.includes('wasm32'))) {
  for (const name of WASM_FILES) {
    const file = path.join('prebuilds', 'wasm32', name);
    const full = path.join(root, file);
    const wrong = !fs.existsSync(full) ? `no ${file}`
      : fs.statSync(full).mtimeMs < sourcesChanged ? `${file} is older than the sources` : null;
    if (wrong) problems.push(`wasm32: ${wrong}; run node scripts/prebuild.js --all (or node scripts/build-wasm.js --out prebuilds/wasm32)`);
  }
  const licence = missingLicence('wasm32');
  if (licence) problems.push(`wasm32: ${licence}; run node scripts/prebuild.js --all`);
  // Node's form of the host (CommonJS), which the build writes from the ES module.
  const host = path.join(root, 'lib', 'wasm-host.mjs');
  const written = path.join(root, 'lib', 'wasm-host.js');
  if (fs.existsSync(host) && (!fs.existsSync(written) || fs.statSync(written).mtimeMs < fs.statSync(host).mtimeMs)) {
    problems.push('wasm32: lib/wasm-host.js is missing or older than lib/wasm-host.mjs; run node scripts/build-wasm.js');
  }
}
if (problems.length) {
  console.error('prepack: the tarball would lack the prebuilt binaries of scripts/targets.json, and installing it ' +
    `would need a compiler:\n  ${problems.join('\n  ')}`);
  process.exit(1);
}
// mimalloc's sources travel in deps/mimalloc, so that `argonite build-native` links it statically
// as the prebuilt binaries do (the system's libmimalloc-dev has no static library). They are
// Debian's source package, as scripts/mimalloc.sh unpacked it for the prebuilds.
const MIMALLOC_PARTS = ['CMakeLists.txt', 'LICENSE', 'mimalloc.pc.in', 'cmake', 'include', 'src'];
const mimallocSource = path.join(root, '.cache', 'mimalloc', 'src');
if (fs.existsSync(path.join(root, 'src')) && fs.existsSync(path.join(root, 'CMakeLists.txt'))) {
  if (!fs.existsSync(path.join(mimallocSource, 'CMakeLists.txt'))) {
    console.error('prepack: no mimalloc sources in .cache/mimalloc/src for deps/mimalloc; run bash scripts/mimalloc.sh');
    process.exit(1);
  }
  const deps = path.join(root, 'deps', 'mimalloc');
  fs.rmSync(deps, { recursive: true, force: true });
  for (const part of MIMALLOC_PARTS) {
    fs.cpSync(path.join(mimallocSource, part), path.join(deps, part), { recursive: true });
  }
}
// stderr: npm pack --json keeps stdout for its own answer.
const left = listed.filter((target) => !targets.includes(target));
console.error(`prepack: prebuilt binaries for ${targets.join(', ')}` +
  (left.length ? `; ARGONITE_PACK_TARGETS leaves out ${left.join(', ')}` : ''));
