// Typed use of the CommonJS entries; compiled with tsc --noEmit by the types suite.
import argonite = require('argonite');
import tools = require('argonite/tools');
import compat = require('argonite/argon2-compat');

const phc: string = argonite.hashSync('password', { memoryCost: 8, timeCost: 1 });
const ok: boolean = argonite.verifySync(phc, 'password');
const promise: Promise<boolean> = argonite.verify(phc, 'password', null, new AbortController().signal);
const id: 'argon2d' | 'argon2i' | 'argon2id' = tools.inspect(phc).id;
const raw: Promise<Buffer> = compat.hash('password', { type: compat.argon2i, raw: true });
// @ts-expect-error a number is no password
argonite.hashRawSync(1);
console.log(ok, promise, id, raw);
