#!/usr/bin/env node
'use strict';
// The WebAssembly build's suite: builds it (warnings are errors), runs its kernel sweep and the
// browser test, then the JavaScript suite against it in Node (ARGONITE_WASM=1; tests that cannot hold there skip with a reason).
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
function run(command, args, env = {}) {
  console.log(`\n-- ${command} ${args.join(' ')}`);
  const result = spawnSync(command, args, { cwd: root, stdio: 'inherit', env: { ...process.env, ...env } });
  if (result.status !== 0) process.exit(result.status ?? 1);
}

const testsIn = (dir) => fs.readdirSync(path.join(root, 'test', dir))
  .filter((name) => name.endsWith('.test.js')).map((name) => path.join('test', dir, name));

run(process.execPath, ['scripts/build-wasm.js', '--dev', '--tests']);
// The kernel sweep and the browser test (headless Chromium), then the JavaScript suite with the
// WebAssembly build forced.
run(process.execPath, ['--test', ...testsIn('wasm'), ...testsIn('browser')]);
run(process.execPath, ['--test', ...testsIn('js')], { ARGONITE_WASM: '1' });
