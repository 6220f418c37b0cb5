import { afterEach, describe, expect, it } from 'vitest';
import { QR_SERVICE_BASE, serviceBase, serviceOverrideKey } from './settings';

describe('serviceBase', () => {
  afterEach(() => {
    delete (navigator as { webdriver?: boolean }).webdriver;
    sessionStorage.clear();
  });

  // A browser under automation reports navigator.webdriver as true; the test page has no such property.
  const automated = (on: boolean) => Object.defineProperty(navigator, 'webdriver', { value: on, configurable: true });

  it.each([
    ['a normal run ignores a stand-in', false, 'http://127.0.0.1:4567', QR_SERVICE_BASE],
    ['an automated run without a stand-in', true, null, QR_SERVICE_BASE],
    ['an automated run with a stand-in', true, 'http://127.0.0.1:4567/ignored/path?x=1', 'http://127.0.0.1:4567'],
    ['an https stand-in', true, 'https://localhost:8443', 'https://localhost:8443'],
    ['a stand-in that is no address', true, 'not an address', QR_SERVICE_BASE],
    ['a stand-in of another scheme', true, 'javascript:alert(1)', QR_SERVICE_BASE],
  ])('%s', (_, webdriver, override, expected) => {
    automated(webdriver);
    if (override !== null) sessionStorage.setItem(serviceOverrideKey('qrImage'), override);
    expect(serviceBase('qrImage')).toBe(expected);
  });

  it('reads no stand-in from local storage, which outlives the window', () => {
    automated(true);
    localStorage.setItem(serviceOverrideKey('qrImage'), 'http://127.0.0.1:4567');
    expect(serviceBase('qrImage')).toBe(QR_SERVICE_BASE);
  });
});
