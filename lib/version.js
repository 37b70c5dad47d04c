'use strict';
// The package's version, and how a bundle judges the installed package it finds. A bundle
// carries this file (it requires nothing), so the resolver (lib/binding.js) and the ES module
// entries (lib/entry.mjs), wherever a bundler put them, refuse and explain alike. Packing refuses
// a VERSION other than package.json's (scripts/prepack.js).
const VERSION = '0.1.0';

// An installed package of another version than the one the bundle was built with is refused.
function refuseOtherVersion(root, version) {
  if (version === VERSION) return;
  const error = new Error(`argonite: this bundle was built with argonite ${VERSION}, but the argonite ` +
    `installed at ${root} is ${version}; install argonite@${VERSION} beside the bundle, ` +
    `or rebuild the bundle against ${version}`);
  error.code = 'ARGONITE_VERSION_MISMATCH';
  throw error;
}

// What to do when no installed package is found from `from`.
const notFoundFrom = (from) => `argonite seems to be bundled into another file, and no installed argonite ` +
  `is found from ${from} (node_modules/argonite, or the Plug'n'Play map of Yarn); install argonite ` +
  'beside the bundle, or mark it as external in the bundler (esbuild --external:argonite, webpack ' +
  'externals: { argonite: \'commonjs argonite\' }, rollup external: [\'argonite\'])';

module.exports = { VERSION, refuseOtherVersion, notFoundFrom };
