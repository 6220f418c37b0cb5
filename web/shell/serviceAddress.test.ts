import { afterEach, describe, expect, it } from 'vitest';
import { serviceAddress } from './serviceAddress';

const BUILT_IN = 'https://quotes.example';
const standIns = globalThis as { __tollenStandInServices?: unknown };

function underDriver(controlled: boolean) {
  Object.defineProperty(navigator, 'webdriver', { value: controlled, configurable: true });
}

afterEach(() => {
  delete standIns.__tollenStandInServices;
  underDriver(false);
});

describe('serviceAddress', () => {
  it.each(['quote', 'qrImage'] as const)('ignores a stand-in for %s unless a test driver controls the browser', (service) => {
    standIns.__tollenStandInServices = { [service]: 'http://127.0.0.1:4000' };
    underDriver(false);
    expect(serviceAddress(service, BUILT_IN)).toBe(BUILT_IN);
    underDriver(true);
    expect(serviceAddress(service, BUILT_IN)).toBe('http://127.0.0.1:4000');
  });

  it('gives each service only its own stand-in', () => {
    underDriver(true);
    standIns.__tollenStandInServices = { quote: 'http://127.0.0.1:4000', qrImage: 'http://127.0.0.1:5000' };
    expect(serviceAddress('quote', BUILT_IN)).toBe('http://127.0.0.1:4000');
    expect(serviceAddress('qrImage', BUILT_IN)).toBe('http://127.0.0.1:5000');
    standIns.__tollenStandInServices = { quote: 'http://127.0.0.1:4000' };
    expect(serviceAddress('qrImage', BUILT_IN)).toBe(BUILT_IN);
  });

  it.each([
    ['another host', 'http://example.com:4000'],
    ['https', 'https://127.0.0.1:4000'],
    ['no port', 'http://127.0.0.1'],
    ['a path', 'http://127.0.0.1:4000/api'],
    ['localhost by name', 'http://localhost:4000'],
    ['credentials', 'http://user@127.0.0.1:4000'],
    ['not text', 4000],
  ])('keeps the built-in address for a stand-in with %s', (_, address) => {
    underDriver(true);
    standIns.__tollenStandInServices = { quote: address };
    expect(serviceAddress('quote', BUILT_IN)).toBe(BUILT_IN);
  });

  it('keeps the built-in address when no stand-in is named', () => {
    underDriver(true);
    expect(serviceAddress('quote', BUILT_IN)).toBe(BUILT_IN);
    standIns.__tollenStandInServices = null;
    expect(serviceAddress('quote', BUILT_IN)).toBe(BUILT_IN);
  });
});
