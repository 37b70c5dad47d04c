'use strict';
// In the WebAssembly build too, an asynchronous call that does not fit beside a running one
// waits for it (its admission comes back from the worker that ended the first call), and a
// synchronous one made while it holds that memory is refused at once as busy.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const wasmFile = path.join(__dirname, '..', '..', 'build', 'wasm', 'argonite.wasm');

test('two calls of 1.1 GiB in the 2 GiB memory: the second waits, a sync one beside it is refused as busy', {
  skip: !fs.existsSync(wasmFile) && 'not built: node scripts/build-wasm.js',
}, async () => {
  const argonite = require('../../lib/wasm').load().exports;
  const options = { memoryCost: 1153434, timeCost: 1, salt: Buffer.from('somesaltsomesalt') };
  // The second is admitted on the worker that ends the first, before the first settles here;
  // it runs long enough to hold its memory while the sync call is made.
  const calls = [argonite.hashRaw('a', options), argonite.hashRaw('b', { ...options, timeCost: 4 })];
  const a = await calls[0];
  assert.throws(() => argonite.hashRawSync('c', options),
    { code: 'GenericFailure', message: 'memory is busy, try again later' });
  const b = await calls[1];
  assert.deepEqual([a.length, b.length], [32, 32]);
  assert.notDeepEqual(a, b);
});
