import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { toolCatalogue } from './catalogue';
import { Dashboard } from './Dashboard';
import { readFlag, readFoldList, toggledFold } from './foldState';
import { Sidebar } from './Sidebar';
import { DASHBOARD_FOLDS_KEY, SIDEBAR_FOLDS_KEY, SIDEBAR_NARROW_KEY } from './storageKeys';

function renderSidebar() {
  return render(
    <Sidebar
      tools={toolCatalogue}
      activeToolId="dashboard"
      onSelectTool={() => undefined}
      isOpen={false}
      onCloseMobile={() => undefined}
      onOpenPrivacy={() => undefined}
      onOpenContact={() => undefined}
    />,
  );
}

const renderDashboard = () => render(<Dashboard tools={toolCatalogue} onSelectTool={() => undefined} />);

// Finds a button by its exact visible label (role queries are slow on the whole sidebar).
const button = (label: string) => screen.getByText(label, { selector: 'button, button > span, button > h2' }).closest('button')!;

// Folded entries stay in the page but are inert (and drawn with no height and no opacity).
const isFolded = (entryName: string) => button(entryName).closest('[inert]') !== null;

describe('stored values', () => {
  it.each([
    ['missing', null, []],
    ['empty', '', []],
    ['not JSON', '[文字工具', []],
    ['an object', '{"0":"文字工具"}', []],
    ['a text', '"文字工具"', []],
    ['null', 'null', []],
    ['an empty list', '[]', []],
    ['a list', '["文字工具","nope"]', ['文字工具', 'nope']],
  ])('a fold list stored as %s reads as %j', (_, stored, expected) => {
    if (stored !== null) localStorage.setItem(DASHBOARD_FOLDS_KEY, stored);
    expect(readFoldList(DASHBOARD_FOLDS_KEY)).toEqual(expected);
  });

  it.each([
    [null, false], ['', false], ['yes', false], ['false', false], ['0', false], ['""', false], ['null', false],
    ['true', true], ['1', true], ['"x"', true], ['[]', true], ['{}', true],
  ])('a narrow flag stored as %j reads as %s', (stored, expected) => {
    if (stored !== null) localStorage.setItem(SIDEBAR_NARROW_KEY, stored);
    expect(readFlag(SIDEBAR_NARROW_KEY)).toBe(expected);
  });

  it.each([
    [[], '文字工具', ['文字工具']],
    [['文字工具'], '智能助手', ['文字工具', '智能助手']],
    [['文字工具', '智能助手', '文字工具'], '文字工具', ['智能助手']],
  ])('toggling %j at %s gives %j', (list, label, expected) => {
    expect(toggledFold(list, label)).toEqual(expected);
  });

  it('a failed storage read counts as missing', () => {
    const getItem = vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    try {
      expect(readFoldList(SIDEBAR_FOLDS_KEY)).toEqual([]);
      expect(readFlag(SIDEBAR_NARROW_KEY)).toBe(false);
    } finally {
      getItem.mockRestore();
    }
  });
});

describe('Sidebar folds and narrow mode', () => {
  it('stores folds in the order they were made and removes an unfolded label', () => {
    renderSidebar();
    fireEvent.click(button('文字工具'));
    fireEvent.click(button('智能助手'));
    expect(localStorage.getItem(SIDEBAR_FOLDS_KEY)).toBe('["文字工具","智能助手"]');
    expect(isFolded('剪贴板')).toBe(true);
    expect(isFolded('祝福语')).toBe(true);
    fireEvent.click(button('文字工具'));
    expect(localStorage.getItem(SIDEBAR_FOLDS_KEY)).toBe('["智能助手"]');
    expect(isFolded('剪贴板')).toBe(false);
    expect(localStorage.getItem(DASHBOARD_FOLDS_KEY)).toBeNull();
  });

  it.each([['[文字'], ['{"a":1}'], ['""']])('starts unfolded and normal with %s stored, and replaces it on change', (bad) => {
    localStorage.setItem(SIDEBAR_FOLDS_KEY, bad);
    localStorage.setItem(SIDEBAR_NARROW_KEY, '{tru');
    renderSidebar();
    expect(isFolded('剪贴板')).toBe(false);
    expect(button('剪贴板')).not.toHaveAttribute('title');
    fireEvent.click(button('图片处理'));
    expect(localStorage.getItem(SIDEBAR_FOLDS_KEY)).toBe('["图片处理"]');
    fireEvent.click(screen.getByTitle('收起侧边栏'));
    expect(localStorage.getItem(SIDEBAR_NARROW_KEY)).toBe('true');
  });

  it('narrow mode shows every group with tooltips and keeps the stored folds for later', () => {
    localStorage.setItem(SIDEBAR_FOLDS_KEY, '["图片处理"]');
    localStorage.setItem(SIDEBAR_NARROW_KEY, 'true');
    renderSidebar();
    expect(isFolded('图片裁剪')).toBe(false);
    expect(button('图片裁剪')).toHaveAttribute('title', '图片裁剪');
    expect(button('首页概览')).toHaveAttribute('title', '首页概览');
    expect(button('隐私协议')).toHaveAttribute('title', '隐私协议');

    fireEvent.click(screen.getByTitle('展开侧边栏'));
    expect(localStorage.getItem(SIDEBAR_NARROW_KEY)).toBe('false');
    expect(isFolded('图片裁剪')).toBe(true);
    expect(localStorage.getItem(SIDEBAR_FOLDS_KEY)).toBe('["图片处理"]');
  });
});

describe('Dashboard folds', () => {
  it('keeps its own list, independent of the sidebar, and reads it again when shown again', () => {
    localStorage.setItem(SIDEBAR_FOLDS_KEY, '["图片处理"]');
    const first = renderDashboard();
    const main = within(first.container);
    expect(main.getByText('图片裁剪').closest('[inert]')).toBeNull();
    fireEvent.click(main.getByText('实用工具'));
    expect(localStorage.getItem(DASHBOARD_FOLDS_KEY)).toBe('["实用工具"]');
    expect(localStorage.getItem(SIDEBAR_FOLDS_KEY)).toBe('["图片处理"]');
    first.unmount();

    const again = within(renderDashboard().container);
    expect(again.getByText('随机彩票').closest('[inert]')).not.toBeNull();
  });

  it.each([['not json'], ['{}'], ['7']])('shows every group unfolded with %s stored', (bad) => {
    localStorage.setItem(DASHBOARD_FOLDS_KEY, bad);
    const view = within(renderDashboard().container);
    expect(view.getAllByRole('button', { hidden: true }).filter((b) => b.closest('[inert]'))).toEqual([]);
    expect(localStorage.getItem(DASHBOARD_FOLDS_KEY)).toBe(bad);
  });
});
