'use strict';
// The package's version, as a module: a bundle carries it, so the resolver can tell the
// installed package it finds from the one the bundle was built with. Packing refuses a value
// other than package.json's (scripts/prepack.js).
module.exports = '0.1.0';
