// The WebAssembly bench in the browser: the workloads of bench/wasm-workloads.js, argonite/wasm
// against hash-wasm (and another build's modules, when given), posted to /report.
import { load } from '/lib/browser.mjs';

const { quick, before: beforeDir } = await (await fetch('/data')).json();
let report;
try {
  const coreScript = '/node_modules/@emnapi/core/dist/emnapi-core.min.js';
  const argonite = await load({ wasmDir: '/build/wasm/', coreScript });
  const before = beforeDir ? await load({ wasmDir: beforeDir, coreScript }) : null;
  report = { isolated: globalThis.crossOriginIsolated, rows: await globalThis.argoniteWasmBench.run(argonite, globalThis.hashwasm, { quick, before }) };
} catch (error) {
  report = { failure: `${error.name}: ${error.message}` };
}
await fetch('/report', { method: 'POST', body: JSON.stringify(report) });
