// Runs the shell's download-name script in Node for tests/download_destination_test.cpp, against stand-ins for
// the window and for the elements a click passes: each case is a click whose way, innermost first, holds
// the listed elements ({"tag": "a" | "area" | "span", "download"?: name}); the script's listener sees the
// click, and the download attributes afterwards are printed as one line "RESULTS <JSON>", one list a case.
//
//   node download_names_harness.js <script.js> <cases.json>
'use strict';
const fs = require('fs');
const vm = require('vm');
const [scriptPath, casesPath] = process.argv.slice(2);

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
}
class HTMLAnchorElement extends Element {}
class HTMLAreaElement extends Element {}
class HTMLSpanElement extends Element {}
const kinds = { a: HTMLAnchorElement, area: HTMLAreaElement, span: HTMLSpanElement };

const listeners = [];
const world = vm.createContext({ HTMLAnchorElement, HTMLAreaElement });
world.window = {
  addEventListener(type, listener, capture) {
    if (type === 'click' && capture === true) listeners.push(listener);
  },
};
vm.runInContext(fs.readFileSync(scriptPath, 'utf8'), world);

const results = JSON.parse(fs.readFileSync(casesPath, 'utf8')).map((way) => {
  const elements = way.map((record) => new kinds[record.tag](record));
  const path = [...elements, world.window];
  for (const listener of listeners) listener({ type: 'click', composedPath: () => path });
  return elements.map((element) => element.getAttribute('download'));
});
process.stdout.write(`RESULTS ${JSON.stringify({ listeners: listeners.length, results })}\n`);
