// ES module entry of argonite/tools.
import { createRequire } from 'node:module';
import { bundleUrl, fromInstalled, inPackage } from '../lib/entry.mjs';

// Bundled into CommonJS, import.meta is empty: the bundle's own file stands in.
const url = import.meta.url || bundleUrl(__filename);
const require = createRequire(import.meta.url || url);
const tools = inPackage(url, '..') ? require('./index.js')
  : fromInstalled(url, () => require('argonite/tools'),
    () => require.resolve('argonite/package.json'));

export const { profiles, inspect, needsRehash, rehashReasons, rehashOptions, checkLimits, verifyWithLimits, calibrate,
  backend, isArgoniteError, phcLimits } = tools;
export default tools;
