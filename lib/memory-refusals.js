'use strict';
// The library's two refusals of block memory, as hash, hashRaw and verify give them: memory it
// can never have here, and memory other calls of this process hold now, which comes back.
const tooLarge = (error) => error?.code === 'GenericFailure' && error.message === 'memory cost is too large';
const busy = (error) => error?.code === 'GenericFailure' && error.message === 'memory is busy, try again later';

// Runs `run` again while its memory is busy, a while apart; `onRetry` before each new try.
async function retryWhileBusy(run, { attempts = 50, waitMs = 100, onRetry } = {}) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await run();
    } catch (error) {
      if (!busy(error) || attempt >= attempts) throw error;
      await new Promise((resolve) => setTimeout(resolve, waitMs));
      onRetry?.();
    }
  }
}

module.exports = { tooLarge, busy, retryWhileBusy };
