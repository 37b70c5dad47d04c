// The WebAssembly bench in the browser: the workloads of bench/wasm-workloads.js, argonite/wasm
// against hash-wasm, posted to /report.
import { load } from '/lib/browser.mjs';

const { quick } = await (await fetch('/data')).json();
let report;
try {
  const argonite = await load({ wasmDir: '/build/wasm/', coreScript: '/node_modules/@emnapi/core/dist/emnapi-core.min.js' });
  report = { isolated: globalThis.crossOriginIsolated, rows: await globalThis.argoniteWasmBench.run(argonite, globalThis.hashwasm, { quick }) };
} catch (error) {
  report = { failure: `${error.name}: ${error.message}` };
}
await fetch('/report', { method: 'POST', body: JSON.stringify(report) });
