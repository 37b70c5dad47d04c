#!/usr/bin/env node
'use strict';
// Constant-time check under valgrind's memcheck: test/valgrind/constant_time_check.cpp runs
// constantTimeEqual and the B64 codec on secrets marked undefined, built as the addon is
// (-O3; DWARF 4, which this valgrind reads) with g++ and, when present, clang++. Exactly one
// secret-dependent branch is allowed: the decoder's single test of its fault accumulator,
// whose outcome (valid or not) is the result. A leaky decoder must be reported, or the check
// itself is broken.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const outDir = path.join(root, 'build', 'ctgrind');
const sources = ['test/valgrind/constant_time_check.cpp', 'src/phc/b64.cpp',
  'src/phc/phc_chars.cpp', 'src/phc/phc_error.cpp', 'src/phc/decimal.cpp'];
fs.mkdirSync(outDir, { recursive: true });
// The PHC lengths, passed in as the CMake builds pass them (cmake/sources.cmake).
const limits = Object.entries(require('../src/phc/limits.json'))
  .map(([name, value]) => `-DARGONITE_PHC_${name.toUpperCase()}=${value}`);

const accumulatorTest = 'if (opaque(invalid) != 0)';
const b64Lines = fs.readFileSync(path.join(root, 'src/phc/b64.cpp'), 'utf8').split('\n');
const line = b64Lines.findIndex((text) => text.includes(accumulatorTest)) + 1;
if (line === 0) {
  console.error(`ctgrind: "${accumulatorTest}" not found in src/phc/b64.cpp; update the allowance`);
  process.exit(1);
}
const suppressions = path.join(outDir, 'accumulator.supp');
fs.writeFileSync(suppressions,
  `{\n   b64-fault-accumulator-tested-once\n   Memcheck:Cond\n   src:b64.cpp:${line}\n}\n`);

function has(command) {
  return spawnSync(command, ['--version'], { stdio: 'ignore' }).status === 0;
}

function run(command, args) {
  const result = spawnSync(command, args, { cwd: root, encoding: 'utf8' });
  return { status: result.status, output: `${result.stdout}${result.stderr}` };
}

let failed = false;
for (const compiler of ['g++', 'clang++'].filter(has)) {
  const binary = path.join(outDir, `constant_time_check.${compiler}`);
  const built = run(compiler, ['-std=c++20', '-O3', '-DNDEBUG', '-gdwarf-4', '-Isrc', ...limits, ...sources, '-o', binary]);
  if (built.status !== 0) {
    console.error(built.output);
    process.exit(1);
  }
  const valgrind = ['-q', '--error-exitcode=99', `--suppressions=${suppressions}`];
  const checked = run('valgrind', [...valgrind, binary]);
  const control = run('valgrind', [...valgrind, binary, 'control']);
  const checkedOk = checked.status === 0;
  const controlSeen = control.status === 99;
  console.log(`${compiler}: ${checkedOk ? 'no secret-dependent branch or index' : 'FAILED'}; ` +
    `leaky control ${controlSeen ? 'reported' : 'NOT reported'}`);
  if (!checkedOk) console.error(checked.output);
  if (!controlSeen) console.error(control.output);
  failed ||= !checkedOk || !controlSeen;
}
process.exit(failed ? 1 : 0);
