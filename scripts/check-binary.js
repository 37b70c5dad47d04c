'use strict';
// What a prebuilt addon may be: one file that exports napi_register_module_v1 alone and needs
// nothing but the platform's C library (and, on Windows, system DLLs and the Node host, the
// latter delay-loaded). Read with the target's own binutils. A build from source on the
// machine itself (--local: `argonite build-native`) is held to the same but for the glibc floor
// and the symbol versions, which are the machine's own.
//   node scripts/check-binary.js [--local] TARGET FILE
const { spawnSync } = require('node:child_process');

// Linux: clang for the triple, libc++'s headers, no C++ runtime (cmake/toolchain-clang.cmake).
const clang = 'cmake/toolchain-clang.cmake';
const toolchains = {
  'linux-x64': { binutils: '', cmake: clang, triple: 'x86_64-linux-gnu' },
  'linux-arm64': { binutils: 'aarch64-linux-gnu-', cmake: clang, triple: 'aarch64-linux-gnu' },
  'linux-arm': { binutils: 'arm-linux-gnueabihf-', cmake: clang, triple: 'arm-linux-gnueabihf' },
  'linux-ppc64': { binutils: 'powerpc64le-linux-gnu-', cmake: clang, triple: 'powerpc64le-linux-gnu' },
  'linux-s390x': { binutils: 's390x-linux-gnu-', cmake: clang, triple: 's390x-linux-gnu' },
  'linux-x64-musl': { binutils: '', cmake: clang, triple: 'x86_64-linux-musl' },
  'linux-arm64-musl': { binutils: 'aarch64-linux-gnu-', cmake: clang, triple: 'aarch64-linux-musl' },
  'win32-x64': { binutils: 'x86_64-w64-mingw32-', cmake: 'cmake/toolchain-win64.cmake' },
  'win32-ia32': { binutils: 'i686-w64-mingw32-', cmake: 'cmake/toolchain-win32.cmake' },
};

const EXPORTS = ['napi_register_module_v1'];
// glibc's parts (libpthread and libdl hold the oldest versions of their functions before 2.34),
// or musl's one library under Alpine's name.
const ELF_NEEDED = {
  glibc: /^(libc\.so\.6|libm\.so\.6|libpthread\.so\.0|libdl\.so\.2|ld-linux[-\w.]*\.so\.\d|ld64\.so\.[12])$/,
  musl: /^libc\.musl-(x86_64|aarch64)\.so\.1$/,
};
// The newest glibc symbol version a glibc binary may need: RHEL 8 and Debian 10 have 2.28.
const GLIBC_FLOOR = '2.28';
// Windows system DLLs: the C runtime Windows ships and the API sets mimalloc and the OS layer use.
const PE_DLLS = /^(kernel32|msvcrt|advapi32|bcrypt|psapi|shell32|user32|ntdll|api-ms-win-[\w-]+)\.dll$/i;

function tool(target, name, args) {
  const command = `${toolchains[target].binutils}${name}`;
  const result = spawnSync(command, args, { encoding: 'utf8', maxBuffer: 64 << 20 });
  if (result.error || result.status !== 0) {
    throw new Error(`${command} ${args.join(' ')}: ${result.error?.message ?? result.stderr}`);
  }
  return result.stdout;
}

const versionKey = (v) => v.split('.').map(Number).reduce((a, n, i) => a + n * 1000 ** (2 - i), 0);

function checkElf(target, file, { local = false } = {}) {
  const lines = [];
  const failures = [];
  const headers = tool(target, 'objdump', ['-p', file]);
  const needed = [...headers.matchAll(/^\s+NEEDED\s+(\S+)/gm)].map((m) => m[1]);
  lines.push(`needs ${needed.join(', ')}`);
  const libc = target.endsWith('-musl') ? 'musl' : 'glibc';
  for (const name of needed) if (!ELF_NEEDED[libc].test(name)) failures.push(`needs ${name}`);
  if (!needed.some((name) => ELF_NEEDED[libc].test(name) && /^libc\./.test(name))) {
    failures.push(`needs no ${libc} C library`);
  }
  for (const m of headers.matchAll(/^\s+(RUNPATH|RPATH)\s+(\S+)/gm)) failures.push(`has ${m[1]} ${m[2]}`);

  const exported = [];
  const unversioned = [];
  const versionedImports = [];
  let floor = '0';
  for (const line of tool(target, 'objdump', ['-T', file]).split('\n')) {
    // A version column only where the binary has symbol versions (glibc's, not musl's); on
    // 64-bit POWER a symbol's st_other (its local entry point) may follow, as 0x...
    const m = line.match(/^[0-9a-f]+ (.{7}) (\S+)\s+[0-9a-f]+(?:\s+(?:\((\S+)\)|(\S+)))??(?:\s+0x[0-9a-f]+)?\s+(\S+)$/);
    if (!m) continue;
    const [, flags, section, hiddenVersion, version, name] = m;
    const symbolVersion = hiddenVersion ?? version ?? '';
    if (section !== '*UND*') {
      if (flags[0] === 'g' || flags[0] === 'u' || flags.includes('w')) exported.push(name);
      continue;
    }
    if (libc === 'musl' && /^GLIBC_/.test(symbolVersion)) versionedImports.push(`${name}@${symbolVersion}`);
    const glibc = libc === 'glibc' && symbolVersion.match(/^GLIBC_(\d+(?:\.\d+)*)$/);
    if (glibc) {
      if (versionKey(glibc[1]) > versionKey(floor)) floor = glibc[1];
    } else if (!/^(napi_|node_api_)/.test(name) && flags[1] !== 'w' && !flags.includes('w')) {
      unversioned.push(name);
    }
  }
  // The loader refuses a binary for any version its references name, used by a symbol or not.
  const references = headers.slice(headers.indexOf('Version References:'));
  for (const [, version] of references.matchAll(/^\s+0x[0-9a-f]+ 0x[0-9a-f]+ \d+ GLIBC_(\d+(?:\.\d+)*)$/gm)) {
    if (versionKey(version) > versionKey(floor)) floor = version;
  }
  lines.push(`exports ${exported.join(', ')}`);
  if (exported.join() !== EXPORTS.join()) failures.push(`exports ${exported.join(', ')}`);
  if (local) return { lines, failures, floor };
  if (libc === 'glibc') {
    lines.push(`glibc floor ${floor} (newest GLIBC_ version it needs)`);
    if (versionKey(floor) > versionKey(GLIBC_FLOOR)) failures.push(`needs glibc ${floor}, above ${GLIBC_FLOOR}`);
    if (unversioned.length) failures.push(`imports from outside glibc and Node-API: ${unversioned.join(', ')}`);
  } else {
    // musl has no symbol versions: every import that is not Node-API must be one that Debian's
    // musl library defines (a glibc-only name would fail at load time on Alpine).
    const musl = new Set();
    const library = `/usr/lib/${toolchains[target].triple}/libc.so`;
    for (const line of tool(target, 'objdump', ['-T', library]).split('\n')) {
      const d = line.match(/^[0-9a-f]+ .{7} (\S+)\s+[0-9a-f]+\s+(\S+)$/);
      if (d && d[1] !== '*UND*') musl.add(d[2]);
    }
    const missing = unversioned.filter((name) => !musl.has(name));
    lines.push(`imports ${unversioned.length} C library functions, all defined by musl's ${library}`);
    if (missing.length) failures.push(`imports what musl lacks: ${missing.join(', ')}`);
    if (versionedImports.length) failures.push(`imports glibc's ${versionedImports.join(', ')}`);
  }
  return { lines, failures, floor };
}

function checkPe(target, file) {
  const lines = [];
  const failures = [];
  const dump = tool(target, 'objdump', ['-p', file]);
  const importTables = dump.slice(dump.indexOf('The Import Tables'), dump.indexOf('The Export Tables'));
  const imports = [...importTables.matchAll(/DLL Name: (\S+)/g)].map((m) => m[1]);
  lines.push(`imports ${imports.join(', ')}`);
  for (const dll of imports) if (!PE_DLLS.test(dll)) failures.push(`imports ${dll}`);
  // GNU ld leaves the header's delay-import directory empty: the descriptors that dlltool's
  // delay library brings name the DLL in the data, read by __delayLoadHelper2 at run time.
  const data = require('node:fs').readFileSync(file).toString('latin1');
  const delayed = /\0(node\.exe)\0/i.exec(data)?.[1];
  lines.push(`delay-loads ${delayed ?? '(nothing)'} (Node-API)`);
  if (!delayed) failures.push('names no node.exe for its delay-loaded Node-API imports');
  if (!data.includes('\0napi_create_function\0')) failures.push('has no delay-load name for napi_create_function');

  const table = dump.match(/\[Ordinal\/Name Pointer\] Table\n((?:\s+\[\s*\d+\].*\n)*)/);
  const exported = table ? [...table[1].matchAll(/\]\s+(\S+)/g)].map((m) => m[1]) : [];
  lines.push(`exports ${exported.join(', ')}`);
  if (exported.join() !== EXPORTS.join()) failures.push(`exports ${exported.join(', ') || 'nothing'}`);
  return { lines, failures };
}

function checkBinary(target, file, options = {}) {
  return target.startsWith('win32-') ? checkPe(target, file) : checkElf(target, file, options);
}

module.exports = { checkBinary, toolchains };

if (require.main === module) {
  const args = process.argv.slice(2);
  const local = args[0] === '--local';
  const [target, file] = local ? args.slice(1) : args;
  const report = checkBinary(target, file, { local });
  for (const line of report.lines) console.log(line);
  for (const failure of report.failures) console.error(`FAIL: ${failure}`);
  process.exit(report.failures.length ? 1 : 0);
}
