// The ES module entries give the CommonJS ones' exports. Loaded from the package, that is the
// file beside them; copied into a bundle (esbuild --format=esm), the entry loads the installed
// package as Node finds it from the bundle, since a relative path would name the bundle's
// neighbours. Each entry makes its own require (webpack follows createRequire(import.meta.url)
// only as written in the module that calls it).
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

// Whether `url` is a file of the package, `packageDir` its folder relative to the file's.
export function inPackage(url, packageDir) {
  try {
    const manifest = join(dirname(fileURLToPath(url)), packageDir, 'package.json');
    return JSON.parse(readFileSync(manifest, 'utf8')).name === 'argonite';
  } catch {
    return false;
  }
}

// `load` requires the installed package by name; not found, it says what to do.
export function fromInstalled(url, name, load) {
  try {
    return load();
  } catch (error) {
    if (error.code !== 'MODULE_NOT_FOUND' || !String(error.message).includes(`'${name}'`)) throw error;
    error.message = `argonite: bundled into ${fileURLToPath(url)}, and no node_modules/argonite is ` +
      'found from there; install argonite beside the bundle, or mark it as external in the bundler ' +
      '(esbuild --external:argonite)';
    throw error;
  }
}
