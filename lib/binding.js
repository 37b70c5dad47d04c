'use strict';
// Finds the native addon: a local build first (a source checkout, or a build from source at
// install time), then the prebuilt binary for this platform and architecture.
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..');
const target = `${process.platform}-${process.arch}`;

const candidates = [
  path.join(root, 'build', 'Release', 'argonite.node'),
  path.join(root, 'prebuilds', target, 'argonite.node'),
];

// The WebAssembly build (lib/wasm.js) is the last resort, or the only choice with
// ARGONITE_WASM=1; `native: true` (the install step) asks for the addon alone.
function load({ native = false } = {}) {
  if (!native && process.env.ARGONITE_WASM === '1') return require('./wasm').load();
  const tried = [];
  for (const file of candidates) {
    if (!fs.existsSync(file)) {
      tried.push(`${file}: not found`);
      continue;
    }
    try {
      return { file, exports: require(file) };
    } catch (error) {
      tried.push(`${file}: ${error.message.split('\n')[0]}`);
    }
  }
  if (!native) {
    try {
      return require('./wasm').load();
    } catch (error) {
      tried.push(`WebAssembly build: ${error.message.split('\n')[0]}`);
    }
  }
  const error = new Error(`argonite: no native addon loads on ${target}; reinstall with ` +
    `\`npm install --build-from-source\` (needs cmake, g++ and libmimalloc-dev). Tried:\n  ${tried.join('\n  ')}`);
  error.code = 'MODULE_NOT_FOUND';
  throw error;
}

module.exports = { load, candidates, target };
