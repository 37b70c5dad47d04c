'use strict';
// Which C library this process runs on, which picks the Linux prebuilt binary: musl (Alpine and
// the like) or glibc. Read from the ELF interpreter that the running executable names
// (/lib/ld-musl-x86_64.so.1 against /lib64/ld-linux-x86-64.so.2), which Node, Bun and Deno all
// leave readable at process.execPath; process.report's glibcVersionRuntime is Node's alone.
// An executable started by naming its loader (ld-musl-x86_64.so.1 ./node) is that loader.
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

// 'musl' or 'glibc'. An unreadable executable (no read permission) counts as glibc.
function libcOf(executable = process.execPath) {
  let interpreter = null;
  try {
    interpreter = interpreterOf(readHead(executable));
  } catch {}
  const name = interpreter || executable;
  return /(^|\/)(ld-musl-|libc\.musl-)|-linux-musl\//.test(name) ? 'musl' : 'glibc';
}

module.exports = { libcOf, interpreterOf };
