// Typed use of the ES module entries; compiled with tsc --noEmit by the types suite.
import argonite, {
  Algorithm, Version, hash, hashSync, hashRaw, hashRawSync, verify, verifySync,
  HashTask, RawHashTask, VerifyTask,
  type Options, type ErrorCode, type ArgoniteError,
} from 'argonite';
import { profiles, inspect, needsRehash, rehashReasons, rehashOptions, checkLimits, verifyWithLimits, calibrate, backend,
  isArgoniteError, phcLimits, type HashInfo } from 'argonite/tools';
import loadWasm, { load, workersAvailable, BufferStandIn } from 'argonite/wasm';

const argon2id: 2 = Algorithm.Argon2id;
const v13: 1 = Version.V0x13;
const options: Options = {
  memoryCost: 19456, timeCost: 2, parallelism: 1, outputLen: 32,
  algorithm: Algorithm.Argon2i, version: Version.V0x10,
  secret: new Uint8Array(8), salt: Buffer.alloc(16), // a Buffer is a Uint8Array
  associatedData: new Uint8Array(4),
};
const none: Options = { memoryCost: undefined };

const controller = new AbortController();
const phc: string = await hash('password', options, controller.signal);
const again: string = hashSync(new Uint8Array([1, 2, 3]), null);
const raw: Buffer = await hashRaw('password', undefined, null);
const rawSync: Buffer = hashRawSync(Buffer.from('password'), { outputLen: 4 });
const ok: boolean = await verify(phc, 'password', { secret: Buffer.alloc(0) }, controller.signal);
const okSync: boolean = verifySync(Buffer.from(phc), 'password');
const same: typeof hashSync = argonite.hashSync;

try {
  hashSync('password', { timeCost: 0 });
} catch (error) {
  const code: ErrorCode = (error as ArgoniteError).code;
  if (code === 'InvalidArg' || code === 'GenericFailure' || code === 'Cancelled') console.log(code);
}
// Under strict a caught value is unknown; the guard narrows it.
try {
  hashSync('password', { timeCost: 0 });
} catch (error) {
  // @ts-expect-error unknown has no code
  console.log(error.code);
  if (isArgoniteError(error)) {
    const code: ErrorCode = error.code;
    console.log(code, error.message);
  }
}
const longest: number = phcLimits.maxLength + phcLimits.maxSaltBytes;
// @ts-expect-error the limits are read-only
phcLimits.maxSaltBytes = 2048;
const moveDown: boolean = needsRehash(phc, { memoryCost: 19456, anyDifference: true });
const salted: Buffer | undefined = rehashOptions(phc, { saltLength: 32 }).salt;
await calibrate({ minMemoryCost: 8, minTimeCost: 1 });

const info: HashInfo = inspect(phc);
const memory: number = info.memoryCost + info.saltLength + info.hashLength;
const versionNumber: 16 | 19 = info.versionNumber;
// The way npm argon2 users write it.
if (needsRehash(phc)) await hash('password');
const stale: boolean = needsRehash(phc, { memoryCost: 65536, algorithm: Algorithm.Argon2id });
const reasons: string[] = rehashReasons(phc, { parallelism: 4 });
if (reasons.length) await hash('password', rehashOptions(phc, { parallelism: 4 }));
await hash('password', profiles.rfc9106Low);
const lowStale: boolean = needsRehash(phc, profiles.default);
// @ts-expect-error profiles are read-only
profiles.rfc9106Low.memoryCost = 8;
// @ts-expect-error needsRehash gives a boolean, not an object with reasons
needsRehash(phc).reasons;
checkLimits(phc, { maxMemoryCost: 65536 });
const limited: boolean = await verifyWithLimits(phc, 'password', { maxTimeCost: 4 }, null, controller.signal);
const { options: tuned, ms }: { options: Options; ms: number } = await calibrate({ targetMs: 100, samples: 7,
  onProgress: (s) => s.max - s.min + s.ms + s.samples });
await hash('password', tuned);
const ceiling: number | undefined = (await calibrate()).memoryRefused?.largestRan;

// What the declarations must refuse.
// @ts-expect-error the enumerations are read-only
Algorithm.Argon2d = 0;
// @ts-expect-error 3 is no algorithm
hashSync('password', { algorithm: 3 });
// @ts-expect-error a version is an index, not 19
hashSync('password', { version: 19 });
// @ts-expect-error passwords are strings or bytes
hashSync(42);
// @ts-expect-error the secret is bytes
hashSync('password', { secret: 'pepper' });
// @ts-expect-error the synchronous forms take no signal
hashSync('password', {}, controller.signal);
// @ts-expect-error verify needs the stored hash and the password
verifySync('password');
// @ts-expect-error the task classes cannot be constructed
new HashTask();
// @ts-expect-error no such code
const wrong: ErrorCode = 'Ok';

// argonite/wasm gives the same exports object, and says which build a process has.
const wasm = await load({ wasmDir: new URL('https://example.test/wasm/'), workers: 2 });
const wasmHash: string = wasm.hashSync('password');
const viaDefault: boolean = (await loadWasm({ threads: false })).verifySync(wasmHash, 'password');
const workers: boolean = workersAvailable();
const standIn: string = BufferStandIn.alloc(4).toString('hex');
const build: 'native' | 'wasm' = backend();
// @ts-expect-error workers is a count
await load({ workers: 'four' });

console.log(argon2id, v13, none, again, raw, rawSync, ok, okSync, same, memory, versionNumber, stale, reasons,
  limited, ms, RawHashTask, VerifyTask, wrong, viaDefault, workers, standIn, build);
