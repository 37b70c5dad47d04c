'use strict';
// Which C library this process runs on, which picks the Linux prebuilt binary: musl (Alpine and
// the like) or glibc. Asked of the process first: the C library it has mapped
// (/proc/self/maps, which Deno reads only with --allow-all), then Node's process.report
// (glibcVersionRuntime, set only on glibc). Else read from the ELF interpreter that the running
// executable names (/lib/ld-musl-x86_64.so.1 against /lib64/ld-linux-x86-64.so.2); an
// executable started by naming its loader (ld-musl-x86_64.so.1 ./node) is that loader. Its path
// is the last resort.
const fs = require('node:fs');

const PT_INTERP = 3;

// The interpreter an ELF executable names, '' for none, or null when the bytes are not ELF.
function interpreterOf(bytes) {
  if (bytes.length < 52 || bytes.readUInt32BE(0) !== 0x7f454c46) return null;
  const wide = bytes[4] === 2;
  const little = bytes[5] === 1;
  const u16 = (at) => (little ? bytes.readUInt16LE(at) : bytes.readUInt16BE(at));
  const u32 = (at) => (little ? bytes.readUInt32LE(at) : bytes.readUInt32BE(at));
  const word = (at) => (wide ? Number(little ? bytes.readBigUInt64LE(at) : bytes.readBigUInt64BE(at)) : u32(at));
  const phoff = word(wide ? 32 : 28);
  const phentsize = u16(wide ? 54 : 42);
  const phnum = u16(wide ? 56 : 44);
  for (let k = 0; k < phnum; k++) {
    const at = phoff + k * phentsize;
    if (at + phentsize > bytes.length) return null;
    if (u32(at) !== PT_INTERP) continue;
    const offset = word(at + (wide ? 8 : 4));
    const size = word(at + (wide ? 32 : 16));
    if (offset + size > bytes.length) return null;
    return bytes.toString('latin1', offset, offset + size).replace(/\0.*$/s, '');
  }
  return '';
}

function readHead(file) {
  const fd = fs.openSync(file, 'r');
  try {
    const bytes = Buffer.alloc(16384);
    return bytes.subarray(0, fs.readSync(fd, bytes, 0, bytes.length, 0));
  } finally {
    fs.closeSync(fd);
  }
}

const MUSL = /(^|\/)(ld-musl-|libc\.musl-)|-linux-musl\//;
const GLIBC = /(^|\/)(libc\.so\.6|ld-linux[-\w.]*\.so\.\d)$/;

// The C library of the objects a process has mapped, or null when the maps name neither.
function libcOfMaps(maps) {
  if (typeof maps !== 'string') return null;
  const files = maps.split('\n').map((line) => line.split(/\s+/).slice(5).join(' ')).filter((f) => f.startsWith('/'));
  if (files.some((file) => /(^|\/)(ld-musl-[\w.-]+\.so\.1|libc\.musl-[\w.-]+\.so\.1)$/.test(file))) return 'musl';
  if (files.some((file) => GLIBC.test(file))) return 'glibc';
  return null;
}

function readMaps() {
  try {
    return fs.readFileSync('/proc/self/maps', 'utf8');
  } catch {
    return null;
  }
}

// Node's report names the glibc it runs on; Bun and Deno have no such header.
function reportedGlibc() {
  try {
    return process.report?.getReport?.()?.header?.glibcVersionRuntime ?? null;
  } catch {
    return null;
  }
}

// 'musl' or 'glibc' for an executable, by the interpreter it names, else by its path. An
// unreadable executable with no telling path counts as glibc.
function libcOfExecutable(executable) {
  let interpreter = null;
  try {
    interpreter = interpreterOf(readHead(executable));
  } catch {}
  return MUSL.test(interpreter || executable) ? 'musl' : 'glibc';
}

// 'musl' or 'glibc': of `executable` when one is named, else of this process, asked as above.
// `from` stands in for what the process reports (tests).
function libcOf(executable, from = {}) {
  if (executable !== undefined) return libcOfExecutable(executable);
  const maps = 'maps' in from ? from.maps : readMaps();
  const mapped = libcOfMaps(maps);
  if (mapped) return mapped;
  const glibc = 'glibc' in from ? from.glibc : reportedGlibc();
  if (glibc) return 'glibc';
  return libcOfExecutable(from.execPath ?? process.execPath);
}

module.exports = { libcOf, interpreterOf, libcOfMaps };
