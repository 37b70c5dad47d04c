// What the WebAssembly module imports besides Node-API (wasm/imports.txt: module "argonite"):
// a monotonic clock, the cryptographic random source and a console line, and the changes that
// make emnapi answer as Node does. Shared by the main thread and the workers, in Node and in
// browsers: CommonJS in Node, else a script that sets globalThis.argoniteWasmHost.
(function (root, factory) {
  if (typeof module === 'object' && module !== null && module.exports) module.exports = factory();
  else root.argoniteWasmHost = factory();
})(globalThis, () => {
'use strict';

// `memory` is the module's memory (shared where it has threads).
function hostImports(memory) {
  // Node 18 has no global `crypto`, in its workers neither; its webcrypto is the same API.
  const cryptoObject = globalThis.crypto ??
    (typeof require === 'function' ? require('node:crypto').webcrypto : undefined);
  const performanceObject = globalThis.performance;
  return {
    now: () => performanceObject.now(),
    // getRandomValues takes no view of shared memory and at most 64 KiB at a time.
    random(pointer, size) {
      try {
        const chunk = new Uint8Array(Math.min(size, 65536));
        for (let done = 0; done < size; done += chunk.length) {
          const part = chunk.subarray(0, Math.min(chunk.length, size - done));
          cryptoObject.getRandomValues(part);
          new Uint8Array(memory.buffer, pointer + done, part.length).set(part);
          part.fill(0);
        }
        return 0;
      } catch {
        return 1;
      }
    },
    log(pointer, size) {
      const bytes = new Uint8Array(memory.buffer, pointer, size).slice();
      console.error(new TextDecoder().decode(bytes));
    },
  };
}

// Where emnapi answers otherwise than Node, the host is made to answer as Node does.
// - External buffers would be views into the module's shared memory: a result's .buffer would
//   expose all of it, other calls' passwords included. Refusing them (as some hosts do) makes
//   the module copy each result into a Buffer of its own.
// - A DataView given where a typed array is expected is napi_invalid_arg in Node, not
//   napi_generic_failure.
const kInvalidArg = 1;
const kGenericFailure = 9;
const kNoExternalBuffersAllowed = 22;
function matchNode(napi) {
  const typedArrayInfo = napi.napi_get_typedarray_info;
  napi.napi_get_typedarray_info = (...args) => {
    const status = typedArrayInfo(...args);
    return status === kGenericFailure ? kInvalidArg : status;
  };
  napi.napi_create_external_buffer = () => kNoExternalBuffersAllowed;
  return napi;
}

// The module's memory: shared, so emnapi's workers compute in it, unless `shared` is false (the
// build without threads); it grows up to the linked maximum (2 GiB).
const kInitialPages = 256;
const kMaximumPages = 32768;
function createMemory(shared = true) {
  return new WebAssembly.Memory({ initial: kInitialPages, maximum: kMaximumPages, shared });
}

return { hostImports, createMemory, matchNode };
});
