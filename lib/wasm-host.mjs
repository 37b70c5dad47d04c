// What the WebAssembly module imports besides Node-API (wasm/imports.txt: module "argonite"):
// a monotonic clock, the cryptographic random source and a console line, and the changes that
// make emnapi answer as Node does; and the one wiring of these into the module's imports, on the
// main thread and in the workers, in Node and in browsers. The one source: lib/wasm-host.js, its
// CommonJS form for Node 18's require, is written from it by scripts/build-wasm.js.

// `memory` is the module's memory (shared where it has threads); `cryptoObject` the Web Crypto
// object, which Node 18 has only as require('node:crypto').webcrypto.
export function hostImports(memory, cryptoObject = globalThis.crypto) {
  const performanceObject = globalThis.performance;
  let canBlock;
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
    // Whether this thread may sleep in memory.atomic.wait: a browser's main thread may not,
    // and waits there spin.
    canBlock() {
      if (canBlock === undefined) {
        try {
          Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 1, 0);
          canBlock = 1;
        } catch {
          canBlock = 0;
        }
      }
      return canBlock;
    },
  };
}

// Where emnapi answers otherwise than Node, the host is made to answer as Node does.
// - External buffers would be views into the module's shared memory: a result's .buffer would
//   expose all of it, other calls' passwords included. Refusing them (as some hosts do) makes
//   the module copy each result into a Buffer of its own.
// - A DataView given where a typed array is expected is napi_invalid_arg in Node, not
//   napi_generic_failure.
// - A string becomes the UTF-8 that Buffer.from(string) gives: emnapi's own conversion reads a
//   lone surrogate as half of a pair and swallows the next character, where Node writes
//   U+FFFD. Needs emnapi's `context` and the module's `memory`.
const kInvalidArg = 1;
const kGenericFailure = 9;
const kNoExternalBuffersAllowed = 22;
export function matchNode(napi, { context, memory } = {}) {
  const typedArrayInfo = napi.napi_get_typedarray_info;
  napi.napi_get_typedarray_info = (...args) => {
    const status = typedArrayInfo(...args);
    return status === kGenericFailure ? kInvalidArg : status;
  };
  napi.napi_create_external_buffer = () => kNoExternalBuffersAllowed;
  if (context && memory) {
    const stringUtf8 = napi.napi_get_value_string_utf8;
    napi.napi_get_value_string_utf8 = (env, value, buffer, size, result) => {
      buffer >>>= 0;
      size >>>= 0;
      result >>>= 0;
      // emnapi's checks and statuses (no env, no value, not a string); it writes nothing here.
      const status = stringUtf8(env, value, buffer, 0, buffer ? 0 : result);
      if (status !== 0) return status;
      const text = context.handleStore.get(value).value;
      if (!buffer) {
        new DataView(memory.buffer).setUint32(result, utf8Length(text), true);
        return 0;
      }
      if (size === 0) {
        if (result) new DataView(memory.buffer).setUint32(result, 0, true);
        return 0;
      }
      // As Node: at most size - 1 bytes, whole characters only, then a NUL.
      const bytes = new Uint8Array(Math.min(size - 1, text.length * 3));
      const { written } = new TextEncoder().encodeInto(text, bytes);
      const heap = new Uint8Array(memory.buffer);
      heap.set(bytes.subarray(0, written), buffer);
      heap[buffer + written] = 0;
      bytes.fill(0);
      if (result) new DataView(memory.buffer).setUint32(result, written, true);
      return 0;
    };
  }
  return napi;
}

// The length of the UTF-8 that TextEncoder writes: a lone surrogate is U+FFFD, three bytes.
function utf8Length(text) {
  let length = 0;
  for (let k = 0; k < text.length; ++k) {
    const unit = text.charCodeAt(k);
    if (unit < 0x80) length += 1;
    else if (unit < 0x800) length += 2;
    else if (unit >= 0xd800 && unit < 0xdc00 && (text.charCodeAt(k + 1) & 0xfc00) === 0xdc00) {
      length += 4;
      ++k;
    } else length += 3;
  }
  return length;
}

// The module's memory: shared, so emnapi's workers compute in it, unless `shared` is false (the
// build without threads); it grows up to the linked maximum (2 GiB).
const kInitialPages = 256;
const kMaximumPages = 32768;
export function createMemory(shared = true) {
  return new WebAssembly.Memory({ initial: kInitialPages, maximum: kMaximumPages, shared });
}

// The module's imports as emnapi made them, completed: its memory, the host functions, and the
// answers as Node gives them (those about strings need emnapi's `context`, the main thread's).
export function wireImports(imports, memory, { context, cryptoObject } = {}) {
  imports.env.memory = memory;
  imports.argonite = hostImports(memory, cryptoObject);
  matchNode(imports.napi, { context, memory });
  return imports;
}
