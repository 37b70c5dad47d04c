'use strict';
// One of emnapi's async-work threads for the WebAssembly build in Node: it instantiates the
// module over the shared memory it is sent and runs queued work.
const { webcrypto } = require('node:crypto');
const { parentPort } = require('node:worker_threads');
const { instantiateNapiModuleSync, MessageHandler } = require('@emnapi/core');
const { wireImports } = require('./wasm-host');

// emnapi's thread-safe functions post from a worker through the global postMessage, as in a
// browser's worker.
globalThis.postMessage = (message) => parentPort.postMessage(message);

const handler = new MessageHandler({
  onLoad({ wasmModule, wasmMemory }) {
    return instantiateNapiModuleSync(wasmModule, {
      childThread: true,
      postMessage: (message) => parentPort.postMessage(message),
      overwriteImports: (imports) => wireImports(imports, wasmMemory, { cryptoObject: webcrypto }),
    });
  },
  postMessage: (message) => parentPort.postMessage(message),
});
parentPort.on('message', (data) => handler.handle({ data }));
