'use strict';
// The process's address-space limit (ulimit -v, RLIMIT_AS) against what the WebAssembly build
// reserves. V8 cannot fail a reservation gently everywhere: a WebAssembly.Memory it cannot
// reserve is a RangeError, but a worker thread whose isolate cannot reserve its code range ends
// the process ("Fatal process OOM"). So the room is checked before the memory is made and
// before the workers start, and a shortage is an Error that says so.
const fs = require('node:fs');

const GiB = 2 ** 30;
const MiB = 2 ** 20;

// A worker of the WebAssembly build, with its code range cut to kWorkerCodeRangeMb: about
// 95 MiB of address space in Node 18-24 on x64, measured; the rest of the process grows too.
const kWorkerCodeRangeMb = 16;
const kWorkerBytes = 128 * MiB;
const kHeadroomBytes = 128 * MiB;

function read(file) {
  try {
    return fs.readFileSync(file, 'utf8');
  } catch {
    return null;
  }
}

// { limit, used } in bytes where a limit applies and the system says what is in use (Linux);
// null otherwise.
function addressSpace() {
  const line = read('/proc/self/limits')?.split('\n').find((row) => row.startsWith('Max address space'));
  const soft = line?.slice('Max address space'.length).trim().split(/\s+/)[0];
  if (!soft || !/^\d+$/.test(soft)) return null;
  const size = read('/proc/self/status')?.match(/^VmSize:\s+(\d+) kB$/m);
  return size ? { limit: Number(soft), used: Number(size[1]) * 1024 } : null;
}

const gib = (bytes) => `${(bytes / GiB).toFixed(1)} GiB`;

// Node's flag that makes a WebAssembly memory reserve only its maximum (2 GiB here) rather than
// V8's guard region of 8-10 GiB: 'given', 'available' (this Node has it) or null.
const FLAG = '--disable-wasm-trap-handler';
function trapHandlerFlag() {
  if (process.versions.bun || typeof Deno !== 'undefined') return null;
  const given = [...process.execArgv, ...(process.env.NODE_OPTIONS ?? '').split(/\s+/)].includes(FLAG);
  if (given) return 'given';
  return process.allowedNodeEnvironmentFlags?.has(FLAG) ? 'available' : null;
}

function shortage(what, space, reason, remedies) {
  const ways = trapHandlerFlag() === 'available'
    ? [...remedies, `start Node with ${FLAG} (the memory then reserves 2 GiB)`] : remedies;
  const error = new Error(`argonite: not enough address space for ${what}: the process's ` +
    `address-space limit (ulimit -v) is ${gib(space.limit)} with ${gib(space.used)} in use, and ` +
    `${reason}; ${ways.slice(0, -1).join(', ')}${ways.length > 1 ? ' or ' : ''}${ways.at(-1)}`);
  error.code = 'GenericFailure';
  return error;
}

// Makes the module's memory, or throws an Error naming the limit where it is what stands in the
// way.
function reserveMemory(create) {
  try {
    return create();
  } catch (cause) {
    const space = addressSpace();
    if (!(cause instanceof RangeError) || space === null) throw cause;
    const reason = trapHandlerFlag() === 'given' ? 'its memory takes 2 GiB'
      : 'V8 reserves up to 10 GiB for its 2 GiB memory';
    throw shortage('the WebAssembly build\'s memory', space, `${reason} (${cause.message})`,
      ['raise the limit']);
  }
}

// The Error that the first asynchronous call gives where `count` workers would not fit; null
// where they do, or where nothing is known.
function workersShortage(count) {
  const space = addressSpace();
  if (space === null || space.limit - space.used >= count * kWorkerBytes + kHeadroomBytes) return null;
  return shortage(`the WebAssembly build's ${count} worker threads`, space,
    `each takes about ${kWorkerBytes / MiB} MiB`,
    ['raise the limit', 'set UV_THREADPOOL_SIZE lower', 'use the Sync forms']);
}

module.exports = { addressSpace, reserveMemory, workersShortage, kWorkerCodeRangeMb };
