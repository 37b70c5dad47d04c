// ES module entry of argonite/argon2-compat.
import { createRequire } from 'node:module';
import { fromInstalled, inPackage } from '../lib/entry.mjs';

const require = createRequire(import.meta.url);
const compat = inPackage(import.meta.url, '..') ? require('./index.js')
  : fromInstalled(import.meta.url, 'argonite/argon2-compat', () => require('argonite/argon2-compat'));

export const { argon2d, argon2i, argon2id, hash, verify, needsRehash } = compat;
export default compat;
