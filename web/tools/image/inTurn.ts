/**
 * `work` run one call at a time: each call starts once the one before it has settled, in the order of
 * the calls, and a call that fails fails alone.
 */
export function inTurn<A, R>(work: (argument: A) => Promise<R>): (argument: A) => Promise<R> {
  let previous: Promise<unknown> = Promise.resolve();
  return (argument) => {
    const result = previous.then(() => work(argument));
    previous = result.catch(() => undefined);
    return result;
  };
}
