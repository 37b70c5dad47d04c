#!/usr/bin/env node
'use strict';
// Builds the WebAssembly modules with CMake (cmake/toolchain-wasm32.cmake, wasm/CMakeLists.txt)
// into build/wasm: argonite.wasm (threads) and argonite-st.wasm (none), and, built without
// SIMD128 in build/wasm-nosimd, argonite-nosimd.wasm (threads) for engines that lack it. Then
// checks that each imports exactly what wasm/imports.txt allows, so no missing symbol becomes an
// import, and that the SIMD-less one holds no SIMD instruction.
// Usage: node scripts/build-wasm.js [--dev] [--tests] [--bench] [--out DIR]
//   --dev: warnings are errors; --tests: also build/wasm/kernel_sweep.wasm (test/wasm);
//   --bench: also build/wasm/kernel_bench.wasm (bench/wasm.js);
//   --out: copy the three modules there too (prebuilds/wasm32).
// ARGONITE_WASM_LIST_IMPORTS=1 links every undefined symbol as an import, so the check names
// them all instead of the linker stopping at the first. Also writes lib/wasm-host.js, the
// CommonJS form of lib/wasm-host.mjs that Node 18's require needs.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const buildDir = path.join(root, 'build', 'wasm');
const noSimdDir = path.join(root, 'build', 'wasm-nosimd');
const args = process.argv.slice(2);
const dev = args.includes('--dev');
const withTests = args.includes('--tests');
const withBench = args.includes('--bench');
const outIndex = args.indexOf('--out');
const outDir = outIndex >= 0 ? path.resolve(args[outIndex + 1]) : null;
const MODULES = ['argonite.wasm', 'argonite-st.wasm', 'argonite-nosimd.wasm'];

function run(command, argv) {
  const result = spawnSync(command, argv, { cwd: root, stdio: 'inherit' });
  if (result.error) {
    console.error(`build-wasm: cannot run ${command}: ${result.error.message}`);
    process.exit(2);
  }
  if (result.status !== 0) process.exit(result.status ?? 1);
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
function checkImports(wasmFile, allowed) {
  const module = new WebAssembly.Module(fs.readFileSync(wasmFile));
  const unexpected = WebAssembly.Module.imports(module)
    .map((entry) => `${entry.module}.${entry.name}`)
    .filter((name) => !allowed.has(name));
  const exports = WebAssembly.Module.exports(module).map((entry) => entry.name);
  return { unexpected, exports };
}

// The first SIMD128 instruction in a module's code (LLVM's disassembler, from the toolchain's
// llvm-19), or null.
function simdInstruction(wasmFile) {
  const dump = spawnSync('llvm-objdump-19', ['-d', wasmFile], { encoding: 'utf8', maxBuffer: 256 << 20 });
  if (dump.status !== 0) {
    console.error(`build-wasm: llvm-objdump-19 -d ${wasmFile} failed: ${dump.error?.message ?? dump.stderr}`);
    process.exit(2);
  }
  return dump.stdout.split('\n').find((line) => /\b(?:v128|[if](?:8x16|16x8|32x4|64x2))\./.test(line))?.trim() ?? null;
}

// The host's CommonJS form: its exported declarations made plain, then module.exports. The
// host imports nothing, so that this is all it takes.
const HOST = path.join(root, 'lib', 'wasm-host.mjs');
function commonJsHost(source) {
  const names = [];
  const body = source.replace(/^export (function|const|class) (\w+)/gm, (_, kind, name) => {
    names.push(name);
    return `${kind} ${name}`;
  });
  const stray = body.match(/^\s*(?:import|export)\b.*$/m);
  if (stray) throw new Error(`${path.relative(root, HOST)}: cannot be made CommonJS: ${stray[0]}`);
  return `// Written by scripts/build-wasm.js from wasm-host.mjs, the source: edit that file.\n'use strict';\n` +
    `${body}\nmodule.exports = { ${names.join(', ')} };\n`;
}

function writeCommonJsHost() {
  const file = path.join(root, 'lib', 'wasm-host.js');
  const text = commonJsHost(fs.readFileSync(HOST, 'utf8'));
  if (!fs.existsSync(file) || fs.readFileSync(file, 'utf8') !== text) fs.writeFileSync(file, text);
}

function main() {
  writeCommonJsHost();
  let emnapi;
  try {
    emnapi = path.dirname(require.resolve('emnapi/package.json', { paths: [root] }));
  } catch {
    console.error('build-wasm: missing emnapi (npm install)');
    process.exit(2);
  }
  const allowed = allowedImports(emnapi);
  // The linker's side of the same list: the names that may stay undefined (the memory is
  // imported by --import-memory). Rewritten only when it changes, so nothing relinks for it.
  fs.mkdirSync(buildDir, { recursive: true });
  const undefinedFile = path.join(buildDir, 'allowed-undefined.txt');
  const undefinedText = allowed.filter((name) => name !== 'env.memory')
    .map((name) => name.slice(name.indexOf('.') + 1)).join('\n') + '\n';
  if (!fs.existsSync(undefinedFile) || fs.readFileSync(undefinedFile, 'utf8') !== undefinedText) {
    fs.writeFileSync(undefinedFile, undefinedText);
  }

  const jobs = String(Math.min(4, os.availableParallelism?.() ?? os.cpus().length));
  const build = (dir, options, targets) => {
    const configure = ['-S', root, '-B', dir, '-DCMAKE_BUILD_TYPE=Release',
      `-DCMAKE_TOOLCHAIN_FILE=${path.join(root, 'cmake', 'toolchain-wasm32.cmake')}`,
      `-DARGONITE_WERROR=${dev ? 'ON' : 'OFF'}`, `-DEMNAPI_DIR=${emnapi}`,
      `-DARGONITE_WASM_ALLOWED_UNDEFINED=${undefinedFile}`,
      `-DARGONITE_WASM_IMPORT_UNDEFINED=${process.env.ARGONITE_WASM_LIST_IMPORTS ? 'ON' : 'OFF'}`, ...options];
    if (!fs.existsSync(path.join(dir, 'CMakeCache.txt')) &&
        spawnSync('ninja', ['--version'], { stdio: 'ignore' }).status === 0) configure.push('-G', 'Ninja');
    run('cmake', configure);
    run('cmake', ['--build', dir, '--parallel', jobs, ...targets.flatMap((t) => ['--target', t])]);
  };
  build(buildDir, ['-DARGONITE_TESTS=ON'],
    ['argonite_wasm', 'argonite_wasm_st', ...(withTests ? ['argonite_kernel_sweep'] : []),
      ...(withBench ? ['argonite_kernel_bench'] : [])]);
  // Beside the others, where the loader looks for it.
  build(noSimdDir, ['-DARGONITE_TESTS=OFF', '-DARGONITE_WASM_SIMD=OFF'], ['argonite_wasm']);
  fs.copyFileSync(path.join(noSimdDir, 'argonite-nosimd.wasm'), path.join(buildDir, 'argonite-nosimd.wasm'));

  const allowedSet = new Set(allowed);
  const built = [...MODULES, ...(withTests ? ['kernel_sweep.wasm'] : []), ...(withBench ? ['kernel_bench.wasm'] : [])];
  for (const name of built) {
    const wasmFile = path.join(buildDir, name);
    const { unexpected, exports } = checkImports(wasmFile, allowedSet);
    if (unexpected.length) {
      console.error(`build-wasm: ${name} has unexpected imports (undefined symbols?): ${unexpected.join(', ')}`);
      process.exit(1);
    }
    console.log(`build-wasm: ${path.relative(root, wasmFile)} ${fs.statSync(wasmFile).size} bytes; ` +
      `exports ${exports.join(' ')}`);
  }
  const simd = simdInstruction(path.join(buildDir, 'argonite-nosimd.wasm'));
  if (simd) {
    console.error(`build-wasm: argonite-nosimd.wasm uses SIMD128: ${simd}`);
    process.exit(1);
  }
  if (outDir && outDir !== buildDir) {
    fs.mkdirSync(outDir, { recursive: true });
    for (const name of MODULES) fs.copyFileSync(path.join(buildDir, name), path.join(outDir, name));
    console.log(`build-wasm: ${MODULES.join(', ')} copied to ${path.relative(root, outDir) || '.'}`);
  }
}

if (require.main === module) main();

module.exports = { commonJsHost };
