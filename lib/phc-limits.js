'use strict';
// The lengths a PHC string may hold, as the native parser holds them: the numbers of
// src/phc/limits.json and the bounds that follow from them (src/phc/phc_limits.h).
const { maxSaltBytes, minHashBytes, maxHashBytes, maxDataBytes } = require('../src/phc/limits.json');

// B64 without padding: ceil(4n / 3) characters for n bytes.
const b64Chars = (bytes) => Math.ceil((4 * bytes) / 3);
const maxSaltChars = b64Chars(maxSaltBytes);
// Only the data pair is longer than the format's own bounds: a value of 64 characters, a
// parameter string of 127 bytes without its data pairs.
const maxPlainValueChars = 64;
const maxPlainParamsLength = 127;
const maxValueChars = b64Chars(maxDataBytes);
// 127 bytes of parameters plus one data pair at its longest.
const maxParamsLength = maxPlainParamsLength + 1 + 'data='.length + maxValueChars;
// "$" 32 "$v=" 10 "$" parameters "$" salt "$" hash.
const maxLength = 1 + 32 + 3 + 10 + 1 + maxParamsLength + 1 + maxSaltChars + 1 + b64Chars(maxHashBytes);

module.exports = Object.freeze({
  minSaltBytes: 8, maxSaltBytes, minHashBytes, maxHashBytes, maxDataBytes,
  maxSaltChars, maxPlainValueChars, maxValueChars, maxPlainParamsLength, maxParamsLength, maxLength,
});
