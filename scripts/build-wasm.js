#!/usr/bin/env node
'use strict';
// Builds the WebAssembly module (build/wasm/argonite.wasm) from the same sources as the addon,
// for emnapi: clang and wasm-ld for wasm32 with threads and SIMD128, no C or C++ library but
// their headers, emnapi's Node-API glue and its thread-safe dlmalloc; and argonite-st.wasm, the
// same without threads, for pages that cannot share memory (not cross-origin isolated). Then checks that the
// module imports exactly what wasm/imports.txt lists, so no missing symbol becomes an import.
// Usage: node scripts/build-wasm.js [--dev] [--tests] [--out DIR]
//   --dev: warnings are errors; --tests: also build/wasm/kernel_sweep.wasm (test/wasm).
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const args = process.argv.slice(2);
const dev = args.includes('--dev');
const withTests = args.includes('--tests');
const outIndex = args.indexOf('--out');
const outDir = outIndex >= 0 ? path.resolve(args[outIndex + 1]) : path.join(root, 'build', 'wasm');

// Most of Argon2's memory: 4 GiB less a page would be wasm32's whole reach; 2 GiB keeps every
// size below PTRDIFF_MAX and within what browsers grant a shared memory.
const maxMemory = 2 * 1024 * 1024 * 1024;
const initialMemory = 16 * 1024 * 1024;

function which(names) {
  for (const name of names) {
    if (spawnSync(name, ['--version'], { stdio: 'ignore' }).status === 0) return name;
  }
  return null;
}

function tools() {
  const cxx = which([process.env.ARGONITE_WASM_CXX, 'clang++-19', 'clang++'].filter(Boolean));
  const ld = which([process.env.ARGONITE_WASM_LD, 'wasm-ld-19', 'wasm-ld'].filter(Boolean));
  const sysroot = '/usr/include/wasm32-wasi';
  const libcxx = path.join(sysroot, 'c++', 'v1');
  let emnapi = null;
  try {
    emnapi = path.dirname(require.resolve('emnapi/package.json', { paths: [root] }));
  } catch {}
  const missing = [];
  if (!cxx) missing.push('clang++-19 (apt-get install clang-19)');
  if (!ld) missing.push('wasm-ld-19 (apt-get install lld-19)');
  if (!fs.existsSync(path.join(sysroot, 'stdio.h'))) missing.push('wasi headers (apt-get install wasi-libc)');
  if (!fs.existsSync(path.join(libcxx, 'vector'))) missing.push('libc++ headers for wasm32 (apt-get install libc++-19-dev-wasm32)');
  if (!emnapi) missing.push('emnapi (npm install)');
  return { cxx, ld, sysroot, libcxx, emnapi, missing };
}

// The kernels of every target, as src/argon2/kernels.cmake lists them: this build has simd128.
function otherKernels() {
  const cmake = fs.readFileSync(path.join(root, 'src', 'argon2', 'kernels.cmake'), 'utf8');
  const names = cmake.match(/set\(ARGONITE_ALL_KERNELS ([^)]*)\)/)[1].trim().split(/\s+/);
  return new Set(names.filter((name) => name !== 'simd128').map((name) => `fill_block_${name}.cpp`));
}

function sources() {
  const layers = ['base', 'blocks', 'argon2', 'phc', 'hashing', 'binding'];
  const skipped = otherKernels();
  const list = [];
  for (const layer of layers) {
    for (const name of fs.readdirSync(path.join(root, 'src', layer)).sort()) {
      if (!name.endsWith('.cpp') || skipped.has(name)) continue;
      // The system layer: this build's own file only.
      if (/^system_[a-z]+\.cpp$/.test(name) && name !== 'system_wasm.cpp') continue;
      // What only one system's Node host needs (src/binding/*_linux.cpp, *_windows.cpp).
      if (layer === 'binding' && /_(linux|windows)\.cpp$/.test(name)) continue;
      list.push(path.join('src', layer, name));
    }
  }
  // The C++ runtime's stand-ins are the native Linux binaries' too; wasm/runtime gives them the
  // C library's side.
  return [...list, 'src/libcxx/runtime.cpp', 'wasm/runtime/entry.cpp', 'wasm/runtime/libc.cpp', 'wasm/runtime/threads.cpp'];
}

function run(command, argv) {
  return new Promise((resolve) => {
    const child = spawn(command, argv, { cwd: root, stdio: ['ignore', 'inherit', 'inherit'] });
    child.on('close', (code) => resolve(code));
  });
}

async function compileAll(t, files, objDir, threads) {
  const flags = [
    '--target=wasm32-wasi', '-nostdlib', '-nostdlibinc', '-std=c++20', '-O3', '-DNDEBUG',
    '-fno-exceptions', '-fno-rtti', '-msimd128', '-mbulk-memory', ...(threads ? ['-matomics'] : []),
    '-ffunction-sections', '-fdata-sections', '-fvisibility=hidden',
    '-Wall', '-Wextra', ...(dev ? ['-Werror'] : []),
    `-DARGONITE_WASM_MAX_MEMORY=${maxMemory}u`, '-DARGONITE_KERNEL_SIMD128',
    '-isystem', path.join(root, 'wasm', 'include'), '-isystem', t.libcxx, '-isystem', t.sysroot,
    '-isystem', path.join(t.emnapi, 'include', 'node'), '-I', path.join(root, 'src'),
  ];
  const objects = new Map();
  const queue = files.slice();
  let failed = false;
  const worker = async () => {
    while (queue.length && !failed) {
      const file = queue.shift();
      const object = path.join(objDir, file.replace(/[\\/]/g, '_') + '.o');
      objects.set(file, object);
      const code = await run(t.cxx, [...flags, '-c', file, '-o', object]);
      if (code !== 0) {
        console.error(`build-wasm: ${file} failed`);
        failed = true;
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(os.cpus().length, 8) }, worker));
  return failed ? null : objects;
}

// wasm/imports.txt, with `napi.*` spelled out as the functions emnapi's headers declare.
function allowedImports(emnapi) {
  const headers = ['js_native_api.h', 'node_api.h']
    .map((name) => fs.readFileSync(path.join(emnapi, 'include', 'node', name), 'utf8')).join('\n');
  const napi = [...new Set(headers.match(/\b(?:napi|node_api)_[a-z0-9_]+(?=\s*\()/g))];
  return fs.readFileSync(path.join(root, 'wasm', 'imports.txt'), 'utf8').split('\n')
    .map((line) => line.trim()).filter((line) => line && !line.startsWith('#'))
    .flatMap((line) => (line === 'napi.*' ? napi.map((name) => `napi.${name}`) : [line]));
}

// Every import is Node-API (emnapi), emnapi's own glue, the shared memory or the host's few
// functions; anything else is a symbol that a library was meant to define.
function checkImports(wasmFile, emnapi) {
  const allowed = new Set(allowedImports(emnapi));
  const module = new WebAssembly.Module(fs.readFileSync(wasmFile));
  const unexpected = WebAssembly.Module.imports(module)
    .map((entry) => `${entry.module}.${entry.name}`)
    .filter((name) => !allowed.has(name));
  const exports = WebAssembly.Module.exports(module).map((entry) => entry.name);
  return { unexpected, exports };
}

async function main() {
  const t = tools();
  if (t.missing.length) {
    console.error(`build-wasm: missing ${t.missing.join(', ')}`);
    process.exit(2);
  }
  const objDir = path.join(root, 'build', 'wasm', 'obj');
  const stObjDir = path.join(root, 'build', 'wasm', 'obj-st');
  fs.mkdirSync(objDir, { recursive: true });
  fs.mkdirSync(stObjDir, { recursive: true });
  fs.mkdirSync(outDir, { recursive: true });
  const files = sources();
  const objects = await compileAll(t, withTests ? [...files, 'test/wasm/kernel_sweep.cpp'] : files, objDir, true);
  if (!objects) process.exit(1);
  const addonObjects = files.map((file) => objects.get(file));
  // Pages that are not cross-origin isolated have no shared memory: a build without threads.
  const stObjects = await compileAll(t, files, stObjDir, false);
  if (!stObjects) process.exit(1);
  // The sweep has the engine and the runtime, no Node-API.
  const engineObjects = files.filter((file) => !/^(src[\\/](module|tasks)|wasm[\\/]runtime[\\/]entry)/.test(file))
    .map((file) => objects.get(file));
  const lib = path.join(t.emnapi, 'lib', 'wasm32');
  const undefinedFile = path.join(objDir, 'allowed-undefined.txt');
  fs.writeFileSync(undefinedFile, allowedImports(t.emnapi).filter((name) => name !== 'env.memory')
    .map((name) => name.slice(name.indexOf('.') + 1)).join('\n') + '\n');
  const link = async (wasmFile, linkArgs, threads = true) => {
    const code = await run(t.ld, [
      '--no-entry', '--import-memory', ...(threads ? ['--shared-memory'] : []), `--max-memory=${maxMemory}`,
      `--initial-memory=${initialMemory}`, '--gc-sections', '--strip-all',
      `--allow-undefined-file=${undefinedFile}`,
      ...(process.env.ARGONITE_WASM_LIST_IMPORTS ? ['--import-undefined'] : []),
      '-z', `stack-size=${1 << 20}`, ...linkArgs, '-o', wasmFile,
    ]);
    if (code !== 0) process.exit(1);
    const { unexpected, exports } = checkImports(wasmFile, t.emnapi);
    if (unexpected.length) {
      console.error(`build-wasm: unexpected imports (undefined symbols?): ${unexpected.join(', ')}`);
      process.exit(1);
    }
    console.log(`build-wasm: ${path.relative(root, wasmFile)} ${fs.statSync(wasmFile).size} bytes; ` +
      `exports ${exports.join(' ')}`);
  };
  await link(path.join(outDir, 'argonite.wasm'), [
    '--export-table', '--export=napi_register_wasm_v1', '--export=malloc', '--export=free',
    '--export=emnapi_async_worker_create', '--export=emnapi_async_worker_init',
    '--export-if-defined=node_api_module_get_api_version_v1',
    ...addonObjects, path.join(lib, 'libemnapi-basic-mt.a'), path.join(lib, 'libdlmalloc-mt.a'),
  ]);
  await link(path.join(outDir, 'argonite-st.wasm'), [
    '--export-table', '--export=napi_register_wasm_v1', '--export=malloc', '--export=free',
    '--export-if-defined=node_api_module_get_api_version_v1',
    ...files.map((file) => stObjects.get(file)), path.join(lib, 'libemnapi-basic.a'),
    path.join(lib, 'libdlmalloc.a'),
  ], false);
  if (withTests) {
    await link(path.join(root, 'build', 'wasm', 'kernel_sweep.wasm'), [
      '--export=argonite_kernel_sweep', '--export=argonite_kernel_names', '--export=malloc',
      ...engineObjects, objects.get('test/wasm/kernel_sweep.cpp'), path.join(lib, 'libdlmalloc-mt.a'),
    ]);
  }
}

main();
