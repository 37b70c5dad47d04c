// ES module entry of argonite/tools.
import { createRequire } from 'node:module';

const tools = createRequire(import.meta.url)('./index.js');

export const { inspect, needsRehash, rehashReasons, checkLimits, verifyWithLimits, calibrate, backend } = tools;
export default tools;
