'use strict';
// In the WebAssembly build too, an asynchronous call that does not fit beside a running one
// waits for it (its admission comes back from the worker that ended the first call), and a
// synchronous one is refused at once.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const wasmFile = path.join(__dirname, '..', '..', 'build', 'wasm', 'argonite.wasm');

test('two calls of 1.1 GiB in the 2 GiB memory: the second waits, a sync one is refused as busy', {
  skip: !fs.existsSync(wasmFile) && 'not built: node scripts/build-wasm.js',
}, async () => {
  const argonite = require('../../lib/wasm').load().exports;
  const options = { memoryCost: 1153434, timeCost: 1, salt: Buffer.from('somesaltsomesalt') };
  const calls = [argonite.hashRaw('a', options), argonite.hashRaw('b', options)];
  let pending = true;
  Promise.all(calls).finally(() => { pending = false; });
  // An async call claims its memory only on its thread: a sync call made before that runs.
  // Once one holds its memory, a sync call that would not fit beside it is refused as busy.
  const refusals = [];
  for (let attempt = 0; pending && refusals.length === 0 && attempt < 10; attempt++) {
    try {
      argonite.hashRawSync('c', { ...options, memoryCost: 1 << 20 });
    } catch (error) {
      refusals.push({ code: error.code, message: error.message });
    }
    await new Promise((resolve) => setImmediate(resolve));
  }
  assert.deepEqual(refusals, [{ code: 'GenericFailure', message: 'memory is busy, try again later' }]);
  const [a, b] = await Promise.all(calls);
  assert.deepEqual([a.length, b.length], [32, 32]);
  assert.notDeepEqual(a, b);
});
