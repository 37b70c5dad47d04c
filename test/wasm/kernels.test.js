'use strict';
// Runs the kernel sweep (test/wasm/kernel_sweep.cpp) in build/wasm/kernel_sweep.wasm: every
// kernel of the WebAssembly build against the portable one.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { hostImports, createMemory } = require('../../lib/wasm-host');

const file = path.join(__dirname, '..', '..', 'build', 'wasm', 'kernel_sweep.wasm');

test('each WebAssembly kernel computes the portable kernel\'s bits on the seeded sweep', {
  skip: !fs.existsSync(file) && 'not built: node scripts/build-wasm.js --tests',
}, () => {
  const memory = createMemory();
  const logged = [];
  const imports = hostImports(memory);
  const log = imports.log;
  imports.log = (pointer, size) => {
    logged.push(Buffer.from(new Uint8Array(memory.buffer, pointer, size)).toString());
    log(pointer, size);
  };
  const { exports } = new WebAssembly.Instance(new WebAssembly.Module(fs.readFileSync(file)),
    { env: { memory }, argonite: imports });
  const names = exports.malloc(256);
  const length = exports.argonite_kernel_names(names, 256);
  const kernels = Buffer.from(new Uint8Array(memory.buffer, names, length)).toString().split(',');
  assert.deepEqual(kernels, ['portable', 'simd128']);
  assert.equal(exports.argonite_kernel_sweep(), kernels.length - 1, logged.join('\n'));
});
