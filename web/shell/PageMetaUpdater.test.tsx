import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { toolCatalogue } from './catalogue';
import { PageMetaUpdater, seoKeywords } from './PageMetaUpdater';
import { SITE_NAME } from './settings';

const OVERVIEW_DESCRIPTION = '免费的工具箱，提供图片处理、视频转换、PDF工具、AI智能助手等实用小工具。本地处理，安全无忧。';
const meta = (name: string) => [...document.head.querySelectorAll(`meta[name="${name}"]`)].map((m) => m.getAttribute('content'));

describe('PageMetaUpdater', () => {
  it.each([
    ['dashboard', `Tollen - 您的全能工具箱 | ${SITE_NAME}`, OVERVIEW_DESCRIPTION, seoKeywords.dashboard],
    [
      'img-crop',
      `图片裁剪 - Tollen | ${SITE_NAME}`,
      '自由裁剪图片尺寸，支持拖拽选框和调整大小。 Tollen为您提供免费的图片裁剪工具，无需下载，打开即用，本地处理保护隐私。',
      '图片裁剪,裁图,照片剪裁,修改图片尺寸,证件照裁剪,图片大小调整',
    ],
    ['Img-Crop', '页面未找到 - Tollen', OVERVIEW_DESCRIPTION, seoKeywords.dashboard],
  ])('titles %s and sets one description and one keywords tag', (viewId, title, description, keywords) => {
    render(<PageMetaUpdater activeToolId={viewId} tools={toolCatalogue} />);
    expect(document.title).toBe(title);
    expect(meta('description')).toEqual([description]);
    expect(meta('keywords')).toEqual([keywords]);
  });

  it('updates the tags in place across views', () => {
    const view = render(<PageMetaUpdater activeToolId="dashboard" tools={toolCatalogue} />);
    for (const tool of toolCatalogue.slice(0, 10)) view.rerender(<PageMetaUpdater activeToolId={tool.id} tools={toolCatalogue} />);
    expect(meta('description')).toHaveLength(1);
    expect(meta('keywords')).toEqual([seoKeywords['id-photo']]);
  });

  it('has a keyword row without blanks for every tool', () => {
    for (const tool of toolCatalogue) expect(seoKeywords[tool.id], tool.id).toMatch(/^[^,\s]+(,[^,\s]+)+$/);
  });
});
