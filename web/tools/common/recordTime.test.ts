import { describe, expect, it } from 'vitest';

import { recordTimeLabel } from './recordTime';

describe('recordTimeLabel', () => {
  it.each([
    [new Date(2025, 0, 5, 9, 3, 7), '1月5日 周日 09:03:07'],
    [new Date(2024, 11, 31, 23, 59, 59, 999), '12月31日 周二 23:59:59'],
    [new Date(2024, 5, 15, 0, 0, 0), '6月15日 周六 00:00:00'],
    [new Date(2024, 1, 29, 12, 30, 5), '2月29日 周四 12:30:05'],
  ])('%s shows as %s', (date, label) => {
    expect(recordTimeLabel(date.getTime())).toBe(label);
  });
});
