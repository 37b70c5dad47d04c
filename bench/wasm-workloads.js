// The WebAssembly bench's workloads and its timing loop, shared by Node (bench/wasm.js) and the
// browser page (bench/browser/bench.mjs): a classic script that sets globalThis.argoniteWasmBench,
// or CommonJS.
(function (root, factory) {
  if (typeof module === 'object' && module !== null && module.exports) module.exports = factory();
  else root.argoniteWasmBench = factory();
})(globalThis, () => {
'use strict';

const workloads = [
  { id: 'W1', m: 19456, t: 2, p: 1, rounds: 15 },
  { id: 'W3', m: 4096, t: 3, p: 1, rounds: 31 },
];
const concurrent = { id: 'W4', count: 32, rounds: 5, base: workloads[0] };
const password = new TextEncoder().encode('correct horse battery staple');
const salt = new TextEncoder().encode('argonite-bench-s');
const hashLength = 32;

const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const mid = s.length >> 1;
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
};

// `argonite`: the module's exports; `hashWasm`: hash-wasm (or its argon2 build); `before`:
// another build's exports, timed beside argonite's, or null.
function forms(argonite, hashWasm, before) {
  const options = (w) => ({ memoryCost: w.m, timeCost: w.t, parallelism: w.p, salt, outputLen: hashLength });
  return {
    sequential: {
      'argonite wasm': async (w) => argonite.hashRawSync(password, options(w)),
      ...(before && { 'argonite wasm before': async (w) => before.hashRawSync(password, options(w)) }),
      'hash-wasm': (w) => hashWasm.argon2id({
        password, salt, parallelism: w.p, iterations: w.t, memorySize: w.m, hashLength,
        outputType: 'binary',
      }),
    },
    // hash-wasm has no thread of its own: its calls compute one after another.
    concurrent: {
      'argonite wasm': (w) => argonite.hashRaw(password, options(w)),
      ...(before && { 'argonite wasm before': (w) => before.hashRaw(password, options(w)) }),
      'hash-wasm': (w) => hashWasm.argon2id({
        password, salt, parallelism: w.p, iterations: w.t, memorySize: w.m, hashLength,
        outputType: 'binary',
      }),
    },
  };
}

// Interleaved rounds, same bytes checked first; `quick` cuts the rounds.
async function run(argonite, hashWasm, { quick = false, before = null } = {}) {
  const { sequential, concurrent: parallel } = forms(argonite, hashWasm, before);
  // Engines compile hot WebAssembly functions again, optimised, in the background: time the
  // code they settle on. Each implementation computes W3 for a second first.
  for (const fn of Object.values(sequential)) {
    const until = performance.now() + (quick ? 300 : 1000);
    while (performance.now() < until) await fn(workloads[1]);
  }
  const rows = [];
  for (const w of workloads) {
    const expected = hex(await sequential['argonite wasm'](w));
    for (const [name, fn] of Object.entries(sequential)) {
      if (hex(await fn(w)) !== expected) throw new Error(`${name} disagrees on ${w.id}`);
    }
    const times = Object.fromEntries(Object.keys(sequential).map((n) => [n, []]));
    const names = Object.keys(sequential);
    const rounds = quick ? 3 : w.rounds;
    for (let r = 0; r < rounds; ++r) {
      for (let i = 0; i < names.length; ++i) {
        const name = names[(i + r) % names.length];
        const start = performance.now();
        await sequential[name](w);
        times[name].push(performance.now() - start);
      }
    }
    rows.push({ id: w.id, m: w.m, t: w.t, p: w.p, rounds,
      ms: Object.fromEntries(Object.entries(times).map(([n, xs]) => [n, median(xs)])) });
  }
  const w = concurrent.base;
  const rates = Object.fromEntries(Object.keys(parallel).map((n) => [n, []]));
  for (let r = 0; r < (quick ? 2 : concurrent.rounds); ++r) {
    for (const [name, fn] of Object.entries(parallel)) {
      const start = performance.now();
      const out = await Promise.all(Array.from({ length: concurrent.count }, () => fn(w)));
      const ms = performance.now() - start;
      if (out.some((b) => hex(b) !== hex(out[0]))) throw new Error(`${name} W4 results differ`);
      rates[name].push(concurrent.count / (ms / 1000));
    }
  }
  rows.push({ id: concurrent.id, count: concurrent.count, perSecond:
    Object.fromEntries(Object.entries(rates).map(([n, xs]) => [n, median(xs)])) });
  return rows;
}

return { workloads, concurrent, run };
});
