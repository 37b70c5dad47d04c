// Runs the cases the test server gives (GET /data) through argonite/wasm's exports and posts
// what happened to /report; the server compares. Nothing is decided here. Shared by the
// unbundled page and the apps the bundlers build.
const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
const bytes = (text) => new TextEncoder().encode(text);
const settle = (promise) => promise.then((value) => ({ value }),
  (error) => ({ error: { code: error.code, message: error.message } }));

async function run({ load, workersAvailable, BufferStandIn }) {
  const { cases, abort, loadOptions } = await (await fetch('/data')).json();
  const report = { isolated: globalThis.crossOriginIsolated === true, workers: workersAvailable(),
    hadBuffer: typeof globalThis.Buffer === 'function' };
  const argonite = await load(loadOptions ?? {});
  report.exports = Object.keys(argonite);
  report.results = [];
  for (const c of cases) {
    const options = { ...c.options, salt: bytes(c.salt) };
    const row = { name: c.name };
    if (c.kind === 'hash') {
      row.sync = argonite.hashSync(c.password, options);
      row.async = (await settle(argonite.hash(c.password, options))).value;
    } else if (c.kind === 'hashRaw') {
      const raw = argonite.hashRawSync(c.password, options);
      row.sync = hex(raw);
      row.async = hex((await settle(argonite.hashRaw(c.password, options))).value ?? []);
      row.type = `${raw instanceof BufferStandIn ? 'BufferStandIn' : raw.constructor.name} ${raw instanceof Uint8Array}`;
      row.strings = ['hex', 'base64', 'utf8'].map((encoding) => raw.toString(encoding));
    } else {
      row.sync = argonite.verifySync(c.hashed, c.password);
      row.async = (await settle(argonite.verify(c.hashed, c.password))).value;
    }
    report.results.push(row);
  }
  // The page's own AbortSignal: an abort reaches the call after onabort was replaced, and a
  // signal aborted before the call rejects it.
  const cheap = { memoryCost: 8, timeCost: 1 };
  const controller = new AbortController();
  const replaced = settle(argonite.hash('password', cheap, controller.signal));
  controller.signal.onabort = () => {};
  controller.abort();
  report.signals = { replaced: await replaced,
    before: await settle(argonite.hash('password', cheap, AbortSignal.abort())) };
  if (report.workers && abort) {
    // While a long call computes on a worker, this thread keeps running timers; aborting it
    // rejects at once.
    const controller = new AbortController();
    const started = performance.now();
    let ticks = 0;
    const timer = setInterval(() => ticks++, 5);
    const pending = settle(argonite.hash('password', abort.options, controller.signal));
    await new Promise((resolve) => setTimeout(resolve, abort.afterMs));
    controller.abort();
    const outcome = await pending;
    clearInterval(timer);
    report.abort = { ...outcome, ms: performance.now() - started, ticks };
  }
  return report;
}

export function main(wasm) {
  run(wasm).catch((error) => ({ failure: `${error.name}: ${error.message}\n${error.stack}` }))
    .then((report) => fetch('/report', { method: 'POST', body: JSON.stringify(report) }));
}
