// ES module entry of argonite/tools.
import { createRequire } from 'node:module';
import { fromInstalled, inPackage } from '../lib/entry.mjs';

const require = createRequire(import.meta.url);
const tools = inPackage(import.meta.url, '..') ? require('./index.js')
  : fromInstalled(import.meta.url, 'argonite/tools', () => require('argonite/tools'));

export const { profiles, inspect, needsRehash, rehashReasons, rehashOptions, checkLimits, verifyWithLimits, calibrate,
  backend, isArgoniteError, phcLimits } = tools;
export default tools;
