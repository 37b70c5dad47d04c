// ES module entry of argonite/tools.
import { createRequire } from 'node:module';

const tools = createRequire(import.meta.url)('./index.js');

export const { profiles, inspect, needsRehash, rehashReasons, rehashOptions, checkLimits, verifyWithLimits, calibrate, backend } = tools;
export default tools;
