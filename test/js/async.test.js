'use strict';
// The asynchronous forms: the same results and errors as their sync twins, argument errors
// thrown at the call, many calls in flight, and aborts through the signal at every stage.
const test = require('node:test');
const assert = require('node:assert/strict');
const argonite = require('../..');
const { runChild } = require('./fixtures/run_child');

const { hash, hashSync, hashRaw, hashRawSync, verify, verifySync } = argonite;
const cheap = { memoryCost: 8, timeCost: 1 };
const salt = Buffer.from('0123456789abcdef');

function syncOutcome(fn) {
  try {
    return { value: fn() };
  } catch (error) {
    return { code: error.code, message: error.message };
  }
}

async function asyncOutcome(promise) {
  try {
    return { value: await promise };
  } catch (error) {
    return { code: error.code, message: error.message };
  }
}

test('each async form settles with exactly what its sync twin returns or throws', async () => {
  const stored = hashSync('secret password', { ...cheap, salt });
  const cases = [
    ['hash', [{ ...cheap, salt }]],
    ['hash', [{ ...cheap, salt, outputLen: 64, algorithm: argonite.Algorithm.Argon2i }]],
    ['hash', [{ memoryCost: 7 }]],
    ['hash', [{ ...cheap, timeCost: 0 }]],
    ['hash', [{ ...cheap, salt: Buffer.alloc(2) }]],
    ['hash', [{ ...cheap, salt: Buffer.alloc(5), outputLen: 5 }]],
    ['hash', [{ ...cheap, salt: Buffer.alloc(60), memoryCost: 0 }]],
    ['hash', [{ ...cheap, outputLen: 1025 }]],
    ['hashRaw', [{ ...cheap, salt, outputLen: 100 }]],
    ['hashRaw', [{ ...cheap, salt: Buffer.alloc(7) }]],
    ['hashRaw', [{ ...cheap, outputLen: 3 }]],
    ['verify', [stored, {}]],
    ['verify', [stored, { secret: Buffer.from('k') }]],
    ['verify', ['', {}]],
    ['verify', ['$argon2id$v=19$m=8,t=1,p=1', {}]],
    ['verify', [stored, { timeCost: 0 }]],
    ['verify', [`$argon2id$v=19$m=4294967295,t=1,p=1$c2FsdHNhbHQ$${'A'.repeat(43)}`, {}]],
  ];
  for (const [name, args] of cases) {
    const syncName = `${name}Sync`;
    const callArgs = name === 'verify' ? [args[0], 'secret password', args[1]]
      : ['secret password', args[0]];
    const expected = syncOutcome(() => argonite[syncName](...callArgs));
    const promise = argonite[name](...callArgs);
    assert.ok(promise instanceof Promise, name);
    const actual = await asyncOutcome(promise);
    assert.deepEqual(actual, expected, `${name} ${JSON.stringify(args)}`);
  }
});

test('a rejection carries the same plain Error as the sync throw', async () => {
  const error = await hash('pw', { memoryCost: 7 }).catch((e) => e);
  assert.equal(Object.getPrototypeOf(error), Error.prototype);
  assert.deepEqual(Object.getOwnPropertyNames(error).filter((k) => k !== 'stack').sort(),
    ['code', 'message']);
  assert.equal(error.code, 'InvalidArg');
  assert.equal(error.message, 'memory cost is too small');
});

test('argument errors are thrown by the call, never delivered through a Promise', () => {
  const throwing = [
    () => hash(),
    () => hashRaw(42),
    () => hash('pw', { timeCost: null }),
    () => hashRaw('pw', { salt: 'text' }),
    () => verify(Buffer.from([0x24, 0xff]), 'pw'),
    () => verify(Buffer.from([0xe2, 0x82]), 'pw'),
    () => hash('pw', cheap, 5),
    () => hash('pw', cheap, 'signal'),
  ];
  for (const call of throwing) assert.throws(call, (e) => typeof e.code === 'string');
  assert.throws(() => verify(Buffer.from([0x24, 0xff]), 'pw'),
    { code: 'InvalidArg', message: 'invalid utf-8 sequence of 1 bytes from index 1' });
  assert.throws(() => hash('pw', cheap, 5), (e) => e.message === '' && e.code !== 'Ok');
});

test('many calls in flight each settle once with their own value', async () => {
  const calls = [];
  for (let i = 0; i < 200; i++) {
    const password = `password ${i}`;
    const options = { ...cheap, salt, outputLen: 16 + (i % 5) };
    switch (i % 3) {
      case 0:
        calls.push(hash(password, options).then((v) => assert.equal(v, hashSync(password, options))));
        break;
      case 1:
        calls.push(hashRaw(password, options)
          .then((v) => assert.deepEqual(v, hashRawSync(password, options))));
        break;
      default: {
        const stored = hashSync(password, options);
        const candidate = i % 2 ? password : `${password}!`;
        calls.push(verify(stored, candidate).then((v) => assert.equal(v, candidate === password)));
      }
    }
  }
  const results = await Promise.allSettled(calls);
  assert.deepEqual(results.filter((r) => r.status === 'rejected'), []);
});

test('aborting a queued call rejects it at once and it never computes', () => {
  const result = runChild('abort_queued.js', { env: { UV_THREADPOOL_SIZE: '1' } });
  assert.deepEqual(result.rejection, { code: 'Cancelled', message: 'AbortError' });
  // Rejected before the busy call ahead of it has even settled.
  assert.deepEqual(result.events, ['rejected', 'first settled'], JSON.stringify(result));
  // Computed, the aborted call would have made its blocks resident (the busy one's idle area
  // is smaller). Only where calls queue behind UV_THREADPOOL_SIZE threads is it still queued.
  if (process.versions.bun || globalThis.Deno) return;
  assert.ok(result.grewMiB < result.hugeMiB / 2, JSON.stringify(result));
});

test('aborting a running call rejects at once and its result is discarded', () => {
  const { attempts, works } = runChild('abort_running.js');
  const { outcome, events } = attempts.at(-1);
  assert.deepEqual(outcome, { code: 'Cancelled', message: 'AbortError' }, JSON.stringify(attempts));
  // Rejected by the abort itself, not with the computation's end, a later turn of the loop.
  assert.deepEqual(events, ['abort', 'rejected', 'next turn'], JSON.stringify(attempts));
  // The module still works once the discarded computation has ended.
  assert.equal(works, true);
});

test('an abort reaches the call whatever the caller does with onabort afterwards', async () => {
  const changes = [
    ['replaced', (signal) => { signal.onabort = () => {}; }],
    ['set to null', (signal) => { signal.onabort = null; }],
    ['left as installed', () => {}],
  ];
  for (const [name, change] of changes) {
    for (const start of [(signal) => hash('pw', cheap, signal), (signal) => hashRaw('pw', cheap, signal),
      (signal) => verify(hashSync('pw', cheap), 'pw', {}, signal)]) {
      const controller = new AbortController();
      const promise = start(controller.signal);
      change(controller.signal);
      controller.abort();
      await assert.rejects(promise, { code: 'Cancelled', message: 'AbortError' }, name);
    }
  }
  // The caller's own handler still runs; the call is settled once, by the first to fire.
  const controller = new AbortController();
  let theirs = 0;
  const promise = hash('pw', cheap, controller.signal);
  controller.signal.onabort = () => theirs++;
  controller.signal.addEventListener('abort', () => theirs++);
  controller.abort();
  await assert.rejects(promise, { code: 'Cancelled' });
  assert.equal(theirs, 2);
});

test('the abort listener: added once with { once: true } where addEventListener is a function', async () => {
  const added = [];
  const signal = { addEventListener(...args) { added.push([this, ...args]); } };
  const promise = hashRaw('pw', cheap, signal);
  assert.equal(added.length, 1);
  const [receiver, type, listener, options] = added[0];
  assert.equal(receiver, signal);
  assert.equal(type, 'abort');
  assert.deepEqual(options, { once: true });
  signal.onabort = undefined;
  assert.equal(listener.call(signal, { type: 'abort' }), undefined);
  await assert.rejects(promise, { code: 'Cancelled', message: 'AbortError' });
  listener.call(signal);  // settled once: nothing more happens
});

test('signals that refuse the listener or hide their state still serve the call', async () => {
  const boom = new Error('from the signal');
  const signals = [
    ['a plain object', () => ({})],
    ['addEventListener not a function', () => ({ addEventListener: 5 })],
    ['addEventListener throws', () => ({ addEventListener() { throw boom; } })],
    ['a throwing addEventListener getter', () => ({ get addEventListener() { throw boom; } })],
    ['a throwing aborted getter', () => ({ get aborted() { throw boom; } })],
    ['a Proxy whose traps throw for both', () => new Proxy({}, {
      get(target, key) {
        if (key === 'aborted' || key === 'addEventListener') throw boom;
        return Reflect.get(target, key);
      },
    })],
  ];
  const expected = hashSync('pw', { ...cheap, salt });
  for (const [name, make] of signals) {
    const signal = make();
    const promise = hash('pw', { ...cheap, salt }, signal);
    assert.equal(typeof signal.onabort, 'function', name);
    assert.equal(await promise, expected, name);
    // Nothing was left pending: the next call of the module returns normally.
    assert.equal(verifySync(expected, 'pw'), true, name);
  }
  // The handler installed on such a signal still aborts its call.
  const signal = { get addEventListener() { throw boom; } };
  const promise = hash('pw', cheap, signal);
  signal.onabort.call(signal);
  await assert.rejects(promise, { code: 'Cancelled' });
});

test('a signal aborted before the call rejects it at once, with nothing computed', async () => {
  const before = new AbortController();
  before.abort();
  const aborted = [['AbortSignal.abort()', AbortSignal.abort()], ['an aborted controller', before.signal],
    ['a plain object', { aborted: true }]];
  // timeCost 0 would reject with InvalidArg, were anything computed.
  const refused = { ...cheap, timeCost: 0 };
  for (const [name, signal] of aborted) {
    for (const promise of [hash('pw', refused, signal), hashRaw('pw', refused, signal),
      verify(hashSync('pw', cheap), 'pw', refused, signal)]) {
      await assert.rejects(promise, (error) => {
        assert.equal(Object.getPrototypeOf(error), Error.prototype);
        assert.deepEqual({ code: error.code, message: error.message },
          { code: 'Cancelled', message: 'AbortError' }, name);
        return true;
      });
    }
    // Arguments are still checked first, and thrown.
    assert.throws(() => hash(42, cheap, signal), { code: 'InvalidArg' });
    assert.throws(() => verify(Buffer.from([0xff]), 'pw', {}, signal), { code: 'InvalidArg' });
  }
  // Nothing is attached to it: its onabort stays the caller's.
  const signal = { aborted: true, onabort: 'theirs' };
  await assert.rejects(hash('pw', cheap, signal), { code: 'Cancelled' });
  assert.equal(signal.onabort, 'theirs');
});

test('a signal aborted after the call settled changes nothing', async () => {
  const expected = hashSync('pw', { ...cheap, salt });
  const controller = new AbortController();
  const promise = hash('pw', { ...cheap, salt }, controller.signal);
  const handler = controller.signal.onabort;
  const value = await promise;
  controller.abort();
  handler.call(controller.signal);
  assert.equal(value, expected);
});

test('a settled call takes its listener and its onabort off the signal', async () => {
  // A signal that records what is added and removed.
  const recording = () => {
    const listeners = new Set();
    return {
      listeners,
      adds: 0,
      addEventListener(type, listener) { listeners.add(`${type}`); this.added = listener; this.adds++; },
      removeEventListener(type, listener) {
        if (listener === this.added) listeners.delete(`${type}`);
      },
    };
  };
  const settles = [
    ['resolved', (signal) => hash('pw', cheap, signal)],
    ['rejected by the computation', (signal) => hash('pw', { ...cheap, outputLen: 1025 }, signal)],
    ['aborted', (signal) => {
      const promise = hashRaw('pw', cheap, signal);
      signal.onabort.call(signal);
      return promise;
    }],
  ];
  for (const [name, start] of settles) {
    const signal = recording();
    const promise = start(signal);
    assert.equal(signal.adds, 1, name);
    await promise.catch(() => {});
    assert.deepEqual([...signal.listeners], [], name);
    assert.equal(signal.onabort, null, name);
  }
  // A handler the caller put there meanwhile stays; the call still takes its listener off.
  const controller = new AbortController();
  const promise = verify(hashSync('pw', cheap), 'pw', {}, controller.signal);
  const theirs = () => {};
  controller.signal.onabort = theirs;
  assert.equal(await promise, true);
  assert.equal(controller.signal.onabort, theirs);
  // A verify refused after its signal was read takes the handler off at once.
  const refused = recording();
  assert.throws(() => verify(Buffer.from([0xff]), 'pw', {}, refused), { code: 'InvalidArg' });
  assert.equal(refused.adds, 1);
  assert.deepEqual([...refused.listeners], []);
  assert.equal(refused.onabort, null);
});

test('signals are collected once their calls have settled', { skip: process.versions.bun || globalThis.Deno ? 'gc() is exposed by a flag of Node' : false }, () => {
  const result = runChild('signals_collected.js', { flags: ['--expose-gc'], args: ['400'] });
  assert.deepEqual(result.outcomes, { resolved: 200, rejected: 100, aborted: 100 });
  assert.equal(result.alive, 0, JSON.stringify(result));
});

// Bun's AbortSignal accessors refuse any receiver but the signal itself, so there the onabort
// the call sets through a Proxy throws its TypeError.
test('a Proxy around an AbortSignal gets the abort', {
  skip: process.versions.bun ? "Bun's onabort setter refuses a Proxy of the signal" : false,
}, async () => {
  // Long enough not to finish before the abort, which follows at once.
  const controller = new AbortController();
  const proxy = new Proxy(controller.signal, {});
  const promise = hashRaw('pw', { memoryCost: 65536, timeCost: 8, salt }, proxy);
  controller.abort();
  await assert.rejects(promise, { code: 'Cancelled', message: 'AbortError' });
});

test('the signal object: one call only, any object, handler replaced, handler guarded', async () => {
  const controller = new AbortController();
  const first = hash('pw', { ...cheap, salt }, controller.signal);
  assert.throws(() => hash('pw', cheap, controller.signal), (e) => e.message === '');
  assert.equal(await first, hashSync('pw', { ...cheap, salt }));

  for (const none of [undefined, null]) {
    assert.equal(await verify(hashSync('a', cheap), 'a', {}, none), true);
  }

  const plain = { onabort: 'mine' };
  const pending = hashRaw('pw', { ...cheap, salt }, plain);
  assert.equal(typeof plain.onabort, 'function');
  assert.equal(plain.onabort.name, 'onabort');
  const handler = plain.onabort;
  // Whatever its receiver: the abort event gives a Proxy's target, not the Proxy.
  assert.equal(handler.call({}), undefined);
  const error = await pending.catch((e) => e);
  assert.equal(error.code, 'Cancelled');
  assert.equal(plain.onabort, null);
  assert.equal(handler.call(plain), undefined);  // twice: nothing more
});

test('a verify call that fails after its signal was decoded leaves the signal inert', () => {
  const controller = new AbortController();
  assert.throws(() => verify(Buffer.from([0xff]), 'pw', {}, controller.signal),
    { code: 'InvalidArg' });
  assert.doesNotThrow(() => controller.abort());
});

// Seen in Bun 1.5: the aborted call's salt is still not collected once the call queued behind it
// has finished, so this order of events cannot be observed there. Deno's collector, under load,
// sometimes runs the finalizers of settled calls later than these ten rounds.
const collectsInOrder = process.versions.bun ? 'Bun runs and collects async work in another order'
  : globalThis.Deno ? 'Deno runs finalizers after a delay of its own' : false;

test('secret and salt are released after the call, and held while an aborted one computes', { skip: collectsInOrder }, () => {
  const result = runChild('held_arrays.js', {
    env: { UV_THREADPOOL_SIZE: '1' }, flags: ['--expose-gc'],
  });
  assert.deepEqual(result.afterSettled, ['settled salt', 'settled secret']);
  assert.equal(result.code, 'Cancelled');
  assert.equal(result.whileRunning, false);
  assert.equal(result.afterComputed, true);
});

test('the event loop keeps running while large hashes compute', async () => {
  // Timers fire while the calls are pending; a computation on this thread would let none in
  // before they settled. Counted by order, not by rate, which a busy machine lowers.
  let pending = true;
  let ticks = 0;
  const timer = setInterval(() => { if (pending) ticks++; }, 5);
  const started = Date.now();
  await Promise.all([1, 2].map((i) => hashRaw(`pw${i}`, { memoryCost: 65536, timeCost: 3 })));
  pending = false;
  clearInterval(timer);
  assert.ok(ticks >= 3, `${ticks} ticks in ${Date.now() - started} ms`);
});
