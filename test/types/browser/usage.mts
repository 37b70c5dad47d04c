// Typed use of argonite/wasm as a browser app has it: DOM types, no @types/node (so no Buffer);
// compiled with tsc --noEmit by the types suite.
import load, { workersAvailable, BufferStandIn, type Argonite, type Options, type ArgoniteError } from 'argonite/wasm';

const argonite: Argonite = await load({ wasmDir: new URL('/wasm/', location.href), workers: 2 });
const options: Options = { memoryCost: 65536, salt: crypto.getRandomValues(new Uint8Array(16)),
  algorithm: argonite.Algorithm.Argon2id, version: argonite.Version.V0x13 };
const controller = new AbortController();
const key: Uint8Array = await argonite.hashRaw('passphrase', options, controller.signal);
const keySync: Uint8Array = argonite.hashRawSync(new TextEncoder().encode('passphrase'), options);
const phc: string = await argonite.hash('password', null, { aborted: false, onabort: null });
const ok: boolean = argonite.verifySync(phc, 'password') && await argonite.verify(phc, 'password');
const workers: boolean = workersAvailable();
const text: string = BufferStandIn.alloc(4).toString('base64');
try {
  argonite.hashSync('password', { timeCost: 0 });
} catch (error) {
  console.log((error as ArgoniteError).code === 'InvalidArg');
}

// What the declarations must refuse.
// @ts-expect-error results are Uint8Arrays, with none of Buffer's methods
key.readUInt32LE(0);
// @ts-expect-error there is no Buffer without @types/node
const none: Buffer = key;
// @ts-expect-error BufferStandIn reads hex, base64 and utf8 only
BufferStandIn.alloc(1).toString('latin1');
// @ts-expect-error 3 is no algorithm
argonite.hashSync('password', { algorithm: 3 });
// @ts-expect-error workers is a count
await load({ workers: 'four' });

console.log(keySync, ok, workers, text, none);
