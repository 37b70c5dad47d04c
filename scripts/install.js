#!/usr/bin/env node
'use strict';
// npm's install step: keep a build or prebuilt binary that loads here; compile from source only
// when none does, or when asked to (`npm install --build-from-source`).
const { spawnSync } = require('node:child_process');
const path = require('node:path');

const fromSource = process.env.npm_config_build_from_source === 'true' ||
  process.argv.includes('--build-from-source');

if (!fromSource) {
  try {
    const { file } = require('../lib/binding').load({ native: true });
    console.log(`argonite: using ${path.relative(path.join(__dirname, '..'), file)}`);
    process.exit(0);
  } catch (error) {
    console.log(`argonite: no binary loads here, building from source\n${error.message}`);
  }
}

const build = spawnSync(process.execPath, [path.join(__dirname, 'build.js'), '--no-tests'],
  { stdio: 'inherit' });
// Without a compiler the package still works where its WebAssembly build loads.
if (build.status !== 0 && !fromSource) {
  try {
    const { file } = require('../lib/wasm').load();
    console.log(`argonite: no native build here; using the WebAssembly build ${path.relative(path.join(__dirname, '..'), file)}`);
    process.exit(0);
  } catch {}
}
process.exit(build.status ?? 1);
