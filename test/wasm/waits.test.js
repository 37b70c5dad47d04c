'use strict';
// In the WebAssembly build too, an asynchronous call that does not fit beside a running one
// waits for it (its admission comes back from the worker that ended the first call), and a
// synchronous one is refused at once as busy. A call claims its memory when a worker takes it
// up, so the sync call is made once the first call is filling its blocks (the process's
// resident memory has grown by more than the workers take).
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
  const before = process.memoryUsage().rss;
  const calls = [argonite.hashRaw('a', options), argonite.hashRaw('b', options)];
  const deadline = Date.now() + 60000;
  while (process.memoryUsage().rss - before < 256 * 2 ** 20) {
    assert.ok(Date.now() < deadline, 'the first call never started filling its blocks');
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  assert.throws(() => argonite.hashRawSync('c', options),
    { code: 'GenericFailure', message: 'memory is busy, try again later' });
  const [a, b] = await Promise.all(calls);
  assert.deepEqual([a.length, b.length], [32, 32]);
  assert.notDeepEqual(a, b);
});
