'use strict';
// What the module exports: its keys in order, the enumerations, names, classes that cannot be
// made, the one dynamic symbol, and a full set of exports per worker.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { runChild } = require('./fixtures/run_child');

const addonPath = path.resolve(__dirname, '../../build/Release/argonite.node');
const argonite = require('../..');

const FUNCTIONS = ['hash', 'hashSync', 'hashRaw', 'hashRawSync', 'verify', 'verifySync'];
const CLASSES = ['HashTask', 'RawHashTask', 'VerifyTask'];

test('own keys: the eight exports in order, then the three classes', () => {
  const keys = Reflect.ownKeys(argonite);
  assert.deepEqual(keys.slice(0, 8), ['Algorithm', 'Version', ...FUNCTIONS]);
  assert.deepEqual(keys.slice(8).sort(), [...CLASSES].sort());
  assert.equal(keys.length, 11);
});

test('enumerations are plain numbers with no reverse mapping', () => {
  assert.deepEqual({ ...argonite.Algorithm }, { Argon2d: 0, Argon2i: 1, Argon2id: 2 });
  assert.deepEqual({ ...argonite.Version }, { V0x10: 0, V0x13: 1 });
  for (const n of ['0', '1', '2']) assert.equal(Object.hasOwn(argonite.Algorithm, n), false);
  assert.equal(Object.isFrozen(argonite.Algorithm), false);
  const descriptor = Object.getOwnPropertyDescriptor(argonite.Version, 'V0x13');
  assert.deepEqual(descriptor, { value: 1, writable: true, enumerable: true, configurable: true });
});

test('functions carry their export names', () => {
  for (const name of FUNCTIONS) {
    assert.equal(typeof argonite[name], 'function');
    assert.equal(argonite[name].name, name);
  }
});

test('task classes cannot be constructed or called', () => {
  const message = 'Class contains no `constructor`, can not new it!';
  for (const name of CLASSES) {
    const Class = argonite[name];
    assert.equal(Class.name, name);
    for (const attempt of [() => new Class(), () => Class()]) {
      assert.throws(attempt, (error) => {
        assert.equal(Object.getPrototypeOf(error), Error.prototype);
        assert.equal(error.message, message);
        assert.equal(error.code, undefined);
        return true;
      });
    }
  }
});

test('the addon exports exactly one dynamic symbol', () => {
  const symbols = execFileSync('nm', ['-D', '--defined-only', addonPath], { encoding: 'utf8' })
    .split('\n').filter(Boolean).map((line) => line.split(/\s+/).pop());
  assert.deepEqual(symbols, ['napi_register_module_v1']);
});

test('workers loading with the main thread each get a complete, separate set of exports', () => {
  const { mainKeys, mainArgon2d, results } = runChild('load_together.js');
  for (const keys of [mainKeys, ...results.map((r) => r.keys)]) {
    assert.deepEqual(keys.slice(0, 8), ['Algorithm', 'Version', ...FUNCTIONS]);
    assert.deepEqual(keys.slice(8).sort(), [...CLASSES].sort());
  }
  assert.equal(results.length, 6);
  assert.ok(results.every((r) => r.works));
  assert.equal(mainArgon2d, 0);
});
