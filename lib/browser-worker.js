// One Web Worker of argonite/wasm's pool (a classic worker: import maps do not reach workers).
// Its URL names the scripts it needs: ?core= @emnapi/core's classic build, &host= wasm-host.js.
'use strict';
const params = new URL(self.location.href).searchParams;
importScripts(params.get('core'), params.get('host'));

const { instantiateNapiModuleSync, MessageHandler } = self.emnapiCore;
const host = self.argoniteWasmHost;
const handler = new MessageHandler({
  onLoad({ wasmModule, wasmMemory }) {
    return instantiateNapiModuleSync(wasmModule, {
      childThread: true,
      overwriteImports(imports) {
        imports.env.memory = wasmMemory;
        imports.argonite = host.hostImports(wasmMemory);
        return imports;
      },
    });
  },
});
self.onmessage = (event) => handler.handle(event);
