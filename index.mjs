// ES module entry: the same native exports object as require('argonite'), as named exports.
import { createRequire } from 'node:module';
import { fromInstalled, inPackage } from './lib/entry.mjs';

const require = createRequire(import.meta.url);
const argonite = inPackage(import.meta.url, '.') ? require('./index.js')
  : fromInstalled(import.meta.url, 'argonite', () => require('argonite'));

export const {
  Algorithm, Version, hash, hashSync, hashRaw, hashRawSync, verify, verifySync,
  HashTask, RawHashTask, VerifyTask,
} = argonite;
export default argonite;
