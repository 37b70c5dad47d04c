// ES module entry: the same native exports object as require('argonite'), as named exports.
import { createRequire } from 'node:module';
import { bundleUrl, fromInstalled, inPackage } from './lib/entry.mjs';

// Bundled into CommonJS, import.meta is empty: the bundle's own file stands in.
const url = import.meta.url || bundleUrl(__filename);
const require = createRequire(import.meta.url || url);
const argonite = inPackage(url, '.') ? require('./index.js')
  : fromInstalled(url, () => require('argonite'),
    () => require.resolve('argonite/package.json'));

export const {
  Algorithm, Version, hash, hashSync, hashRaw, hashRawSync, verify, verifySync,
  HashTask, RawHashTask, VerifyTask,
} = argonite;
export default argonite;
