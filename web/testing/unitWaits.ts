// The time limits of the front end's unit tests. A unit test checks what happens, not how soon: on a loaded
// machine (other builds and real-window runs beside it, load 30 to 55 on eight cores) a step that takes
// milliseconds alone took seconds, and a wait that gave up after the frameworks' default of one second
// failed a correct test. So no test and no wait has a time limit of its own; the one limit is a catch-all
// for a test that hangs, and a wait for a condition gives up shortly before it, so that a wait that never
// comes true reports its last failed check rather than a bare time-out. ESLint refuses a limit set in a
// unit test itself.

export const UNIT_TEST_LIMIT_MS = 10 * 60_000;
export const UNIT_WAIT_LIMIT_MS = UNIT_TEST_LIMIT_MS - 30_000;
