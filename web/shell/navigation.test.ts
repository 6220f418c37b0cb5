import { describe, expect, it } from 'vitest';
import { urlForView, viewIdFromSearch } from './navigation';

describe('viewIdFromSearch', () => {
  it.each([
    ['', 'dashboard'],
    ['?tool=', 'dashboard'],
    ['?tool', 'dashboard'],
    ['?tool=dashboard', 'dashboard'],
    ['?tool=word-count', 'word-count'],
    ['?a=1&tool=Word-Count&tool=img-crop', 'Word-Count'],
    ['?tool=%E4%BD%A0', '你'],
    ['?tool=%zz', '%zz'],
  ])('%j names %j', (search, viewId) => {
    expect(viewIdFromSearch(search)).toBe(viewId);
  });
});

describe('urlForView', () => {
  it.each([
    ['http://h/index.html', 'word-count', 'http://h/index.html?tool=word-count'],
    ['http://h/?tool=img-crop', 'word-count', 'http://h/?tool=word-count'],
    ['http://h/?a=1&tool=img-crop&b=x%20y', 'word-count', 'http://h/?a=1&tool=word-count&b=x%20y'],
    ['http://h/?a=1&tool=img-crop&b=2', 'dashboard', 'http://h/?a=1&b=2'],
    ['http://h/?tool=img-crop', 'dashboard', 'http://h/'],
    ['http://h/?a=+1&tool=x&tool=y#frag', 'img-crop', 'http://h/?a=+1&tool=img-crop#frag'],
    ['http://h/?lang=zh', 'no such', 'http://h/?lang=zh&tool=no%20such'],
  ])('%s with %j gives %s', (href, viewId, expected) => {
    expect(urlForView(href, viewId)).toBe(expected);
  });
});
