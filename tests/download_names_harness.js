// Runs the shell's download-name script in Node for tests/download_destination_test.cpp, against stand-ins for
// the window and for the elements a click passes. cases.json holds two lists:
// - "ways": each a click whose way, innermost first, holds the listed elements ({"tag": "a" | "area" |
//   "span", "download"?: name}); the script's listener sees the click;
// - "detached": each an element in no document ({"tag", "download"?, "how": "click" | "dispatch"}) that a
//   script clicks, by its click method or by dispatching a click event.
// The download attributes afterwards (for a detached link: as the click itself met it) are printed as one
// line "RESULTS <JSON>".
//
//   node download_names_harness.js <script.js> <cases.json>
'use strict';
const fs = require('fs');
const vm = require('vm');
const [scriptPath, casesPath] = process.argv.slice(2);

class Event {
  constructor(type) {
    this.type = type;
  }
}
class Element {
  constructor(record) {
    this.attributes = new Map(record.download === undefined ? [] : [['download', record.download]]);
  }
  getAttribute(name) {
    return this.attributes.has(name) ? this.attributes.get(name) : null;
  }
  setAttribute(name, value) {
    this.attributes.set(name, String(value));
  }
  // What the engine would follow: the name as the click meets it.
  dispatchEvent(event) {
    if (event.type === 'click') this.followed = this.getAttribute('download');
    return true;
  }
}
class HTMLElement extends Element {
  click() {
    return this.dispatchEvent(new Event('click'));
  }
}
class HTMLAnchorElement extends HTMLElement {}
class HTMLAreaElement extends HTMLElement {}
class HTMLSpanElement extends HTMLElement {}
const kinds = { a: HTMLAnchorElement, area: HTMLAreaElement, span: HTMLSpanElement };

const listeners = [];
const world = vm.createContext({ Event, HTMLElement, HTMLAnchorElement, HTMLAreaElement });
world.window = {
  addEventListener(type, listener, capture) {
    if (type === 'click' && capture === true) listeners.push(listener);
  },
};
vm.runInContext(fs.readFileSync(scriptPath, 'utf8'), world);

const cases = JSON.parse(fs.readFileSync(casesPath, 'utf8'));
const results = cases.ways.map((way) => {
  const elements = way.map((record) => new kinds[record.tag](record));
  const path = [...elements, world.window];
  for (const listener of listeners) listener({ type: 'click', composedPath: () => path });
  return elements.map((element) => element.getAttribute('download'));
});
const detached = cases.detached.map((record) => {
  const element = new kinds[record.tag](record);
  if (record.how === 'click') element.click();
  else element.dispatchEvent(new Event('click'));
  return element.followed;
});
process.stdout.write(`RESULTS ${JSON.stringify({ listeners: listeners.length, results, detached })}\n`);
