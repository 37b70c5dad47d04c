// argonite/wasm in Node, Bun and Deno, for import: lib/wasm-node.js, and the browser entry's
// BufferStandIn.
import { createRequire } from 'node:module';
import { BufferStandIn } from './browser.mjs';
import { bundleUrl, fromInstalled, inPackage } from './entry.mjs';

// Bundled into CommonJS, import.meta is empty: the bundle's own file stands in.
const url = import.meta.url || bundleUrl(__filename);
const require = createRequire(import.meta.url || url);
const { load, workersAvailable } = inPackage(url, '..') ? require('./wasm-node.js')
  : fromInstalled(url, () => require('argonite/wasm'),
    () => require.resolve('argonite/package.json'));

export { load, workersAvailable, BufferStandIn };
export default load;
