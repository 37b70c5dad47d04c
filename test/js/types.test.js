'use strict';
// The declarations against a typed use of every export, CommonJS and ES module entries alike;
// the example also holds what the declarations must refuse (@ts-expect-error lines).
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const root = path.resolve(__dirname, '../..');

// The Node entries with @types/node; argonite/wasm as a browser app has it, with no @types/node.
for (const project of ['test/types/tsconfig.json', 'test/types/browser/tsconfig.json']) {
  test(`tsc --noEmit -p ${project} accepts the typed usage and refuses what it marks as errors`, () => {
    const tsc = require.resolve('typescript/bin/tsc', { paths: [root] });
    const run = spawnSync(process.execPath, [tsc, '--noEmit', '-p', project], { cwd: root, encoding: 'utf8' });
    assert.equal(run.status, 0, `tsc:\n${run.stdout}${run.stderr}`);
  });
}
