// @ts-check
// The OS-information service's start script; runs at document start after the bridge script, before any
// page script. Defines the global `HostOsInfo`, a frozen object with the running system's facts; the page
// cannot replace it. The host fills in the placeholder string below with the facts' JSON text, quoted.
(function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, 'HostOsInfo')) return;
  Object.defineProperty(window, 'HostOsInfo', {
    value: Object.freeze(JSON.parse('@FACTS@')),
    writable: false,
    configurable: false,
    enumerable: true
  });
})();
