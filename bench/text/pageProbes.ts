// Scripts the benchmark runs inside the page. Each is a function body for WebDriver's executeScript or
// executeAsyncScript (whose callback is the last argument).

/**
 * Puts a deterministic mixed Chinese and English text of `arguments[0]` UTF-16 code units into
 * `window.__benchText`: sentences cut from a Chinese paragraph, English words, numbers and punctuation,
 * with a line feed about every 80 code units.
 */
export const MAKE_TEXT = `
const size = arguments[0];
const chinese = '我们今天在银行门口看到一只小猫它很可爱。中国人民喜欢学习新的知识，这个问题需要认真思考。' +
  '长城是世界上最伟大的建筑之一，音乐让生活更加美好。他说这件事情还没有结束，我们明天再继续讨论吧。' +
  '春天来了，公园里的花都开了，孩子们在草地上快乐地奔跑。这本书的作者是一位著名的历史学家。';
const english = ['hello', 'world', 'React', 'text', 'pinyin', 'tool', 'window', 'memory', 'the', 'quick',
  'brown', 'fox', 'jumps', 'over', 'lazy', 'dog', 'Tollen', 'layout', 'frame', 'WebKit'];
let seed = 12345;
const next = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
const parts = [];
let length = 0;
let lineLength = 0;
while (length < size) {
  let piece;
  const kind = next(10);
  if (kind < 6) {
    const start = next(chinese.length - 20);
    piece = chinese.slice(start, start + 4 + next(16));
  } else if (kind < 9) {
    piece = ' ' + english[next(english.length)] + ' ' + english[next(english.length)] + ' ';
  } else {
    piece = String(next(100000)) + '，';
  }
  lineLength += piece.length;
  if (lineLength > 80) { piece += '\\n'; lineLength = 0; }
  parts.push(piece);
  length += piece.length;
}
window.__benchText = parts.join('').slice(0, size);
return window.__benchText.length;
`;

/**
 * Sets the tool's first text area to \`window.__benchText\` + \`arguments[0]\` the way an edit does (the
 * native value setter, then an input event), then waits frame by frame until \`arguments[1]\` (a function
 * body that tells whether the view shows the result of this text) holds, and one more frame has been
 * drawn. Answers the milliseconds from the input event to that frame, or -1 after 120 s.
 */
export const TIME_CHANGE = `
const done = arguments[arguments.length - 1];
const settled = new Function(arguments[1]);
const area = document.querySelector('textarea');
const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
const afterPaint = (then) => requestAnimationFrame(() => setTimeout(then, 0));
const start = performance.now();
setter.call(area, window.__benchText + arguments[0]);
area.dispatchEvent(new Event('input', { bubbles: true }));
const check = () => {
  if (settled()) { afterPaint(() => done(performance.now() - start)); return; }
  if (performance.now() - start > 120000) { done(-1); return; }
  requestAnimationFrame(check);
};
requestAnimationFrame(check);
`;

/**
 * Types \`arguments[0]\` letters at the end of the first text area (at its start when \`arguments[2]\` is
 * 'start'), through the engine's editing path (the insert-text command, as a key press inserts). The
 * letters are due one every \`arguments[1]\` ms, where a page thread still busy with the previous letter's
 * work delays the next one, and that delay counts; with \`arguments[3]\` true each letter is due
 * \`arguments[1]\` ms after the previous one's frame instead, so that each is timed on its own. Answers,
 * for each letter, \`latency\`: the milliseconds from the moment it was due to the end of the first frame
 * drawn after the field took it, and \`script\`: the milliseconds the page's own scripts spent on it at
 * once, from its input event to the end of the updates they ran for it. (A real key press cannot be timed
 * in the page: its way through the X server, the program and the web process comes before the page sees
 * it, and the page's frame is not yet the window's picture. type_keys.cpp times those.)
 */
export const TYPE_LETTERS = `
const done = arguments[arguments.length - 1];
const [count, gap, where, oneAtATime] = arguments;
const area = document.querySelector('textarea');
area.focus();
const caret = where === 'start' ? 0 : area.value.length;
area.setSelectionRange(caret, caret);
let inputAt = 0;
const noteInput = () => { inputAt = performance.now(); };
window.addEventListener('input', noteInput, true);
const letters = [];
const type = (due) => {
  document.execCommand('insertText', false, 'a');
  // Queued after the page's handlers ran, so it runs after the updates they queued for this letter.
  queueMicrotask(() => {
    const script = performance.now() - inputAt;
    requestAnimationFrame(() => setTimeout(() => {
      letters.push({ latency: performance.now() - due, script });
      if (letters.length === count) {
        window.removeEventListener('input', noteInput, true);
        done(letters);
      } else if (oneAtATime) {
        const next = performance.now() + gap;
        setTimeout(() => type(next), gap);
      }
    }, 0));
  });
};
// The first letter is due once the frame that shows the caret in its place has been drawn, so that the
// caret's move is not counted.
requestAnimationFrame(() => setTimeout(() => {
  const start = performance.now();
  if (oneAtATime) type(start);
  else for (let letter = 0; letter < count; letter += 1) setTimeout(() => type(start + letter * gap), letter * gap);
}, 0));
`;

/** Resolves once the page's thread has run 20 ms timers on time for 300 ms in a row (no long task). */
export const WAIT_IDLE = `
const done = arguments[arguments.length - 1];
let quietSince = performance.now();
let last = quietSince;
const tick = () => {
  const now = performance.now();
  if (now - last > 60) quietSince = now;
  last = now;
  if (now - quietSince >= 300) { done(true); return; }
  setTimeout(tick, 20);
};
setTimeout(tick, 20);
`;

/**
 * Makes the first text area the one that real key presses reach, its caret at its end and in view (at
 * its start when \`arguments[0]\` is 'start'), and notes from then on the wall-clock
 * time (ms since 1970) of each input event in \`window.__inputTimes\`, for letters typed by the X server.
 */
export const AWAIT_REAL_KEYS = `
const [where] = arguments;
const area = document.querySelector('textarea');
area.focus();
const caret = where === 'start' ? 0 : area.value.length;
area.setSelectionRange(caret, caret);
area.scrollTop = where === 'start' ? 0 : area.scrollHeight;
window.__inputTimes = [];
if (!window.__notesInputs) {
  window.__notesInputs = true;
  window.addEventListener('input', () => window.__inputTimes.push(performance.timeOrigin + performance.now()), true);
}
`;
