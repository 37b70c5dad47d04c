// ES module entry of argonite/argon2-compat.
import { createRequire } from 'node:module';
import { bundleUrl, fromInstalled, inPackage } from '../lib/entry.mjs';

// Bundled into CommonJS, import.meta is empty: the bundle's own file stands in.
const url = import.meta.url || bundleUrl(__filename);
const require = createRequire(import.meta.url || url);
const compat = inPackage(url, '..') ? require('./index.js')
  : fromInstalled(url, () => require('argonite/argon2-compat'),
    () => require.resolve('argonite/package.json'));

export const { argon2d, argon2i, argon2id, hash, verify, needsRehash } = compat;
export default compat;
