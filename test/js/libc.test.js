'use strict';
// Which C library the process runs on picks the Linux binary (linux-x64 or linux-x64-musl): asked
// of the process (its mapped objects, Node's report), then read from the ELF interpreter of the
// running executable, the same in Node, Bun and Deno.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { libcOf, interpreterOf } = require('../../lib/libc');
const binding = require('../../lib/binding');

// An ELF header and program headers, 32- or 64-bit, either byte order, with the segments given
// as [type, bytes]; the segments' bytes follow the headers.
function elf({ wide = true, little = true, segments = [] }) {
  const ehsize = wide ? 64 : 52;
  const phentsize = wide ? 56 : 32;
  const headerEnd = ehsize + phentsize * segments.length;
  const data = Buffer.concat(segments.map(([, bytes]) => bytes));
  const out = Buffer.alloc(headerEnd + data.length);
  out.writeUInt32BE(0x7f454c46, 0);
  out[4] = wide ? 2 : 1;
  out[5] = little ? 1 : 2;
  const u16 = (v, at) => (little ? out.writeUInt16LE(v, at) : out.writeUInt16BE(v, at));
  const u32 = (v, at) => (little ? out.writeUInt32LE(v, at) : out.writeUInt32BE(v, at));
  const word = (v, at) => (wide ? (little ? out.writeBigUInt64LE(BigInt(v), at) : out.writeBigUInt64BE(BigInt(v), at)) : u32(v, at));
  word(ehsize, wide ? 32 : 28);
  u16(phentsize, wide ? 54 : 42);
  u16(segments.length, wide ? 56 : 44);
  let offset = headerEnd;
  segments.forEach(([type, bytes], k) => {
    const at = ehsize + k * phentsize;
    u32(type, at);
    word(offset, at + (wide ? 8 : 4));
    word(bytes.length, at + (wide ? 32 : 16));
    offset += bytes.length;
  });
  data.copy(out, headerEnd);
  return out;
}
const text = (s) => Buffer.from(`${s}\0`, 'latin1');
const LOAD = 1;
const INTERP = 3;

test('the interpreter named by an executable, in each ELF class and byte order', () => {
  const cases = [
    [{ segments: [[LOAD, Buffer.alloc(8)], [INTERP, text('/lib/ld-musl-x86_64.so.1')]] }, '/lib/ld-musl-x86_64.so.1'],
    [{ segments: [[INTERP, text('/lib64/ld-linux-x86-64.so.2')]] }, '/lib64/ld-linux-x86-64.so.2'],
    [{ wide: false, segments: [[INTERP, text('/lib/ld-linux-armhf.so.3')]] }, '/lib/ld-linux-armhf.so.3'],
    [{ little: false, segments: [[INTERP, text('/lib/ld-musl-s390x.so.1')]] }, '/lib/ld-musl-s390x.so.1'],
    // Static executables and loaders themselves name none.
    [{ segments: [[LOAD, Buffer.alloc(8)]] }, ''],
  ];
  for (const [shape, expected] of cases) assert.equal(interpreterOf(elf(shape)), expected, JSON.stringify(shape));
  // Not ELF, or headers cut short: nothing is read past the end.
  assert.equal(interpreterOf(Buffer.from('#!/bin/sh\nexec node "$@"\n'.padEnd(64))), null);
  const whole = elf({ segments: [[INTERP, text('/lib/ld-musl-x86_64.so.1')]] });
  assert.equal(interpreterOf(whole.subarray(0, 80)), null);
  assert.equal(interpreterOf(whole.subarray(0, whole.length - 4)), null);
});

test('musl or glibc by the interpreter, or by the name of a loader started directly', { skip: process.platform !== 'linux' && 'Linux only' }, (t) => {
  const dir = fs.mkdtempSync(require('node:path').join(require('node:os').tmpdir(), 'argonite-libc-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const write = (name, bytes) => {
    const file = require('node:path').join(dir, name);
    fs.writeFileSync(file, bytes);
    return file;
  };
  const cases = [
    [write('node-musl', elf({ segments: [[INTERP, text('/lib/ld-musl-aarch64.so.1')]] })), 'musl'],
    [write('node-glibc', elf({ segments: [[INTERP, text('/lib/ld-linux-aarch64.so.1')]] })), 'glibc'],
    [write('ld-musl-x86_64.so.1', elf({ segments: [[LOAD, Buffer.alloc(8)]] })), 'musl'],
    [write('ld-linux-x86-64.so.2', elf({ segments: [[LOAD, Buffer.alloc(8)]] })), 'glibc'],
    [require('node:path').join(dir, 'missing'), 'glibc'],
  ];
  for (const [file, expected] of cases) assert.equal(libcOf(file), expected, file);
});

// What the process has mapped says which C library it really runs on, independently of how the
// loader decides.
test('this process: the C library it has mapped, and the binary the loader names', { skip: process.platform !== 'linux' && 'Linux only' }, () => {
  let maps;
  try {
    maps = fs.readFileSync('/proc/self/maps', 'utf8');
  } catch {
    // Deno lets only --allow-all read /proc/self; a child may read this process's maps.
    maps = require('node:child_process').execFileSync('cat', [`/proc/${process.pid}/maps`], { encoding: 'utf8' });
  }
  assert.match(maps, /\/(ld-|libc)/);
  const mapped = /\/(ld-musl-[\w.-]+|libc\.musl-[\w.-]+|[\w-]+-linux-musl\/libc\.so)$/m.test(maps) ? 'musl' : 'glibc';
  assert.equal(libcOf(), mapped);
  assert.equal(binding.target, `linux-${process.arch}${mapped === 'musl' ? '-musl' : ''}`);
});

// What the process reports comes before the executable, whose path alone can mislead: a glibc
// Node installed under .../x86_64-linux-musl/bin/ and unreadable to this user is glibc.
test('the process is asked first: its mapped objects, then the report, then the executable', { skip: process.platform !== 'linux' && 'Linux only' }, (t) => {
  const dir = fs.mkdtempSync(require('node:path').join(require('node:os').tmpdir(), 'argonite-libc-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const muslPath = require('node:path').join(dir, 'x86_64-linux-musl', 'bin', 'node'); // not there: unreadable
  const line = (file) => `7f0000000000-7f0000001000 r-xp 00000000 08:01 1234  ${file}`;
  const glibcMaps = [line('/usr/bin/node'), line('/usr/lib/x86_64-linux-gnu/libc.so.6'), line('/usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2')].join('\n');
  const muslMaps = [line('/usr/bin/node'), line('/lib/ld-musl-x86_64.so.1'), line('[heap]')].join('\n');
  const cases = [
    ['glibc maps, musl-looking path', { maps: glibcMaps, glibc: null, execPath: muslPath }, 'glibc'],
    ['musl maps, glibc report ignored', { maps: muslMaps, glibc: '2.36', execPath: process.execPath }, 'musl'],
    ['no maps, the report says glibc', { maps: null, glibc: '2.36', execPath: muslPath }, 'glibc'],
    ['maps naming neither, the report says glibc', { maps: line('/usr/bin/node'), glibc: '2.31', execPath: muslPath }, 'glibc'],
    ['nothing reported: the path is the last resort', { maps: null, glibc: null, execPath: muslPath }, 'musl'],
  ];
  for (const [name, from, expected] of cases) assert.equal(libcOf(undefined, from), expected, name);
});
