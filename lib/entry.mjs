// The ES module entries give the CommonJS ones' exports, through the one resolver
// (lib/binding.js) that index.js reaches. Loaded from the package, that is the file beside
// them; copied into a bundle, the entry loads the installed package as Node (or Yarn
// Plug'n'Play) finds it from the bundle: a relative path would name the bundle's neighbours.
// Each entry makes its own require (webpack follows createRequire(import.meta.url) only as
// written in the module that calls it).
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import version from './version.js';

const { VERSION, refuseOtherVersion, notFoundFrom } = version;

// The URL of the CommonJS bundle file an entry was copied into.
export const bundleUrl = (file) => pathToFileURL(file).href;

// Whether `url` is a file of the package, `packageDir` its folder relative to the file's.
export function inPackage(url, packageDir) {
  try {
    const manifest = join(dirname(fileURLToPath(url)), packageDir, 'package.json');
    return JSON.parse(readFileSync(manifest, 'utf8')).name === 'argonite';
  } catch {
    return false;
  }
}

// `load` requires the installed package by name, `manifest` resolves its package.json; not found,
// it says what to do, and one of a version other than the bundle's is refused. (webpack gives a
// module id for the manifest: the package is then inside the bundle, its version the bundle's.)
export function fromInstalled(url, load, manifest) {
  try {
    const file = manifest();
    if (typeof file === 'string') refuseOtherVersion(dirname(file), JSON.parse(readFileSync(file, 'utf8')).version);
    return load();
  } catch (error) {
    if (error.code !== 'MODULE_NOT_FOUND' || !String(error.message).includes(`'argonite`)) throw error;
    error.message = `argonite: ${notFoundFrom(dirname(fileURLToPath(url)))}`;
    throw error;
  }
}
