import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { App } from './App';
import { toolCatalogue } from './catalogue';
import { CHOSEN_TOOL_COMMITTED, CHOSEN_TOOL_LOADED } from './preload';
import { SIDEBAR_FOLDS_KEY } from './storageKeys';

// A tool with state, to see whether its view is kept or made afresh.
vi.mock('../tools/utils/PasswordGenerator/PasswordGenerator', async () => {
  const { useState } = await import('react');
  return {
    default: function Counter() {
      const [count, setCount] = useState(0);
      return <button onClick={() => setCount(count + 1)}>count {count}</button>;
    },
  };
});

// Tools whose modules arrive only when the test lets them, to see what shows while a chosen tool loads.
const heldModules = vi.hoisted(() => {
  const release = new Map<string, () => void>();
  return {
    arrival: (name: string) => new Promise<void>((resolve) => release.set(name, resolve)),
    release: (name: string) => release.get(name)!(),
  };
});
vi.mock('../tools/generators/DailyQuote/DailyQuote', async () => {
  await heldModules.arrival('quote');
  return { default: () => <p>quote view</p> };
});
vi.mock('../tools/generators/RandomJoke/RandomJoke', async () => {
  await heldModules.arrival('joke');
  return { default: () => <p>joke view</p> };
});
vi.mock('../tools/generators/RandomNickname/RandomNickname', async () => {
  await heldModules.arrival('nickname');
  return { default: () => <p>nickname view</p> };
});

function startAt(path: string) {
  window.history.replaceState({}, '', path);
  const startLength = window.history.length;
  render(<App />);
  return { pushed: () => window.history.length - startLength };
}

/**
 * The text `text` of the tool `id` once its module has loaded: the wait is for the module itself, then for
 * the render it allows, never a bet on how fast a module loads on a busy machine.
 */
async function shownOnceLoaded(id: string, text: string) {
  await act(() => toolCatalogue.find((tool) => tool.id === id)!.component.preload());
  return screen.findByText(text);
}

// Role queries are slow over the whole frame in jsdom, so buttons are found by their visible label.
const entry = (label: string) =>
  within(document.querySelector('aside')!).getByText(label, { selector: 'button > span' }).closest('button')!;
const heading = (text: string) => screen.getByText(text, { selector: 'h1, h2' });
const activeEntries = () => [...document.querySelectorAll('aside [aria-current="page"]')].map((e) => e.textContent);
const search = () => window.location.search;

async function goBack() {
  await act(async () => {
    window.history.back();
    await new Promise((resolve) => window.addEventListener('popstate', resolve, { once: true }));
  });
}

async function goForward() {
  await act(async () => {
    window.history.forward();
    await new Promise((resolve) => window.addEventListener('popstate', resolve, { once: true }));
  });
}

beforeEach(() => {
  window.history.replaceState({}, '', '/');
});

describe('App navigation', () => {
  it.each([['/'], ['/?tool='], ['/?tool=dashboard']])('shows the overview for %s', (path) => {
    startAt(path);
    expect(heading('工具概览')).toBeInTheDocument();
    expect(activeEntries()).toEqual(['首页概览']);
  });

  it('opens a tool named in the URL and marks it active', async () => {
    startAt('/?tool=password-gen');
    expect(screen.getByText('加载工具模块...')).toBeInTheDocument();
    expect(await shownOnceLoaded('password-gen', 'count 0')).toBeInTheDocument();
    expect(heading('密码生成')).toBeInTheDocument();
    expect(activeEntries()).toEqual(['密码生成']);
  });

  it('keeps other query parameters and the state of a tool chosen again', async () => {
    const history = startAt('/?lang=zh&x=%20y');
    fireEvent.click(entry('密码生成'));
    expect(search()).toBe('?lang=zh&x=%20y&tool=password-gen');
    fireEvent.click(await shownOnceLoaded('password-gen', 'count 0'));

    fireEvent.click(entry('密码生成'));
    expect(screen.getByText('count 1')).toBeInTheDocument();
    expect(history.pushed()).toBe(2);

    await goBack();
    expect(search()).toBe('?lang=zh&x=%20y&tool=password-gen');
    expect(screen.getByText('count 1')).toBeInTheDocument();

    fireEvent.click(entry('首页概览'));
    expect(search()).toBe('?lang=zh&x=%20y');
  });

  it('moves back to a tool with fresh state and no second load, and forward again', async () => {
    const history = startAt('/');
    fireEvent.click(within(document.querySelector('main')!).getByText('密码生成'));
    fireEvent.click(await shownOnceLoaded('password-gen', 'count 0'));
    fireEvent.click(entry('首页概览'));
    expect(history.pushed()).toBe(2);

    await goBack();
    expect(screen.queryByText('加载工具模块...')).toBeNull();
    expect(screen.getByText('count 0')).toBeInTheDocument();
    expect(activeEntries()).toEqual(['密码生成']);

    await goForward();
    expect(heading('工具概览')).toBeInTheDocument();
    expect(history.pushed()).toBe(2);
  });

  it.each([['/?tool=Password-Gen'], ['/?tool=no-such-tool']])('shows the not-found page for %s', (path) => {
    const history = startAt(path);
    expect(heading('页面未找到')).toBeInTheDocument();
    expect(activeEntries()).toEqual([]);
    expect(document.querySelector('main')!.previousElementSibling!.textContent).toBe('');

    fireEvent.click(screen.getByText('返回首页'));
    expect(search()).toBe('');
    expect(history.pushed()).toBe(1);
    expect(heading('工具概览')).toBeInTheDocument();
  });

  it('closes the narrow-window overlay when a tool is chosen, and on the backdrop without navigating', async () => {
    startAt('/');
    const aside = document.querySelector('aside')!;
    fireEvent.click(screen.getByLabelText('打开菜单'));
    expect(aside.className).toContain(' translate-x-0');
    fireEvent.click(document.querySelector('.bg-black\\/50')!);
    expect(aside.className).toContain('-translate-x-full');
    expect(search()).toBe('');

    // The tool's module is loaded first, so that its view is drawn in the render that shows it, however
    // long the load takes on a busy machine.
    await toolCatalogue.find((tool) => tool.id === 'lottery-tool')!.component.preload();
    fireEvent.click(screen.getByLabelText('打开菜单'));
    fireEvent.click(entry('随机彩票'));
    expect(aside.className).toContain('-translate-x-full');
    expect(search()).toBe('?tool=lottery-tool');
    expect(screen.getByText('选择类型并生成号码')).toBeInTheDocument();
  });

  it('moves the focus into a tool chosen in the page, not into one the URL or the history shows', async () => {
    startAt('/?tool=password-gen');
    const toolArea = () => document.querySelector('main > section');
    expect(toolArea()).not.toBeNull();
    expect(document.activeElement).toBe(document.body);

    fireEvent.click(entry('随机彩票'));
    expect(document.activeElement).toBe(toolArea());
    expect(toolArea()!.getAttribute('aria-label')).toBe('随机彩票');
    // Chosen again while shown: the focus goes back into it.
    entry('随机彩票').focus();
    fireEvent.click(entry('随机彩票'));
    expect(document.activeElement).toBe(toolArea());

    fireEvent.click(entry('首页概览'));
    fireEvent.click(within(document.querySelector('main')!).getByText('密码生成'));
    expect(document.activeElement).toBe(toolArea());
    expect(toolArea()!.getAttribute('aria-label')).toBe('密码生成');

    entry('随机彩票').focus();
    await goBack();
    expect(document.activeElement).toBe(entry('随机彩票'));
  });
});

describe('App choosing a tool whose module is still loading', () => {
  const loadingShown = () => screen.queryByText('加载工具模块...') !== null;

  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    performance.clearMarks();
  });

  it('fetches it at once and keeps the current view until it is loaded, then shows it in one go', async () => {
    startAt('/');
    const pushes = vi.spyOn(window.history, 'pushState');
    fireEvent.click(entry('每日一言'));
    await vi.waitFor(() => heldModules.release('quote'));
    expect(heading('工具概览')).toBeInTheDocument();
    expect(loadingShown()).toBe(false);
    expect(search()).toBe('');

    expect(await screen.findByText('quote view')).toBeInTheDocument();
    expect(heading('每日一言')).toBeInTheDocument();
    expect(activeEntries()).toEqual(['每日一言']);
    expect(search()).toBe('?tool=daily-quote');
    expect(pushes.mock.calls.length).toBe(1);
    // The benchmark's marks: the module come, then the view committed, once each.
    const marks = performance.getEntriesByType('mark').filter((mark) => mark.name.startsWith('tollen:chosen-tool'));
    expect(marks.map((mark) => mark.name)).toEqual([CHOSEN_TOOL_LOADED, CHOSEN_TOOL_COMMITTED]);
  });

  it('shows the loading view once the load takes longer than a moment, and the tool when it arrives', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    startAt('/');
    const pushes = vi.spyOn(window.history, 'pushState');
    fireEvent.click(entry('每日笑话'));
    act(() => vi.advanceTimersByTime(499));
    expect(loadingShown()).toBe(false);
    expect(heading('工具概览')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(loadingShown()).toBe(true);
    expect(heading('每日笑话')).toBeInTheDocument();
    expect(search()).toBe('?tool=random-joke');
    vi.useRealTimers();

    await vi.waitFor(() => heldModules.release('joke'));
    expect(await screen.findByText('joke view')).toBeInTheDocument();
    expect(pushes.mock.calls.length).toBe(1);
  });

  it('drops the choice when another view is chosen before its module arrives', async () => {
    await toolCatalogue.find((tool) => tool.id === 'password-gen')!.component.preload();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    startAt('/');
    const pushes = vi.spyOn(window.history, 'pushState');
    fireEvent.click(entry('随机网名'));
    fireEvent.click(entry('密码生成'));
    expect(screen.getByText('count 0')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1_000));
    vi.useRealTimers();
    await vi.waitFor(() => heldModules.release('nickname'));
    await act(() => toolCatalogue.find((tool) => tool.id === 'random-nickname')!.component.preload());

    expect(screen.getByText('count 0')).toBeInTheDocument();
    expect(screen.queryByText('nickname view')).toBeNull();
    expect(activeEntries()).toEqual(['密码生成']);
    expect(search()).toBe('?tool=password-gen');
    expect(pushes.mock.calls.length).toBe(1);
  });
});

describe('App dialogs', () => {
  // The opener in the sidebar, the dialog's title and its own closing button.
  const dialogs = [
    ['隐私协议', '隐私保护承诺', '我已知晓，放心使用'],
    ['联系我们', '联系我们', '关闭'],
  ];

  it.each(dialogs)('%s opens a dialog that only its buttons close', (opener, title, closeLabel) => {
    startAt('/');
    for (const close of ['关闭对话框', closeLabel]) {
      fireEvent.click(entry(opener));
      const dialog = screen.getByRole('dialog', { name: title, hidden: true });
      fireEvent.click(dialog.parentElement!);
      fireEvent.keyDown(document.body, { key: 'Escape' });
      expect(screen.getByRole('dialog', { name: title, hidden: true })).toBeInTheDocument();
      fireEvent.click(within(dialog).getByRole('button', { name: close, hidden: true }));
      expect(screen.queryByRole('dialog', { hidden: true })).toBeNull();
    }
  });

  it.each(dialogs)('%s takes the focus, keeps it inside and gives it back to its button', (opener, title, lastLabel) => {
    startAt('/');
    entry(opener).focus();
    fireEvent.click(entry(opener));
    const dialog = screen.getByRole('dialog', { name: title, hidden: true });
    expect(dialog).toBe(document.activeElement);

    const first = within(dialog).getByRole('button', { name: '关闭对话框', hidden: true });
    const last = within(dialog).getByRole('button', { name: lastLabel, hidden: true });
    const tab = (shiftKey: boolean) => fireEvent.keyDown(document.activeElement!, { key: 'Tab', shiftKey });
    tab(true);
    expect(document.activeElement).toBe(last);
    tab(false);
    expect(document.activeElement).toBe(first);
    tab(true);
    expect(document.activeElement).toBe(last);
    // Something behind the dark layer taking the focus (a click through, a script) hands it back.
    entry('首页概览').focus();
    expect(dialog.contains(document.activeElement)).toBe(true);
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.getByRole('dialog', { name: title, hidden: true })).toBeInTheDocument();

    fireEvent.click(last);
    expect(screen.queryByRole('dialog', { hidden: true })).toBeNull();
    expect(document.activeElement).toBe(entry(opener));
  });
});

describe('App page guards', () => {
  it('cancels the context menu, inspection shortcuts and stray drops, but not copy', () => {
    startAt('/');
    const fire = (event: Event) => {
      document.body.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(fire(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }))).toBe(true);
    expect(fire(new KeyboardEvent('keydown', { key: 'F12', bubbles: true, cancelable: true }))).toBe(true);
    expect(fire(new KeyboardEvent('keydown', { key: 'I', ctrlKey: true, shiftKey: true, bubbles: true, cancelable: true }))).toBe(true);
    expect(fire(new KeyboardEvent('keydown', { key: 'u', ctrlKey: true, bubbles: true, cancelable: true }))).toBe(true);
    expect(fire(new KeyboardEvent('keydown', { key: 'c', ctrlKey: true, bubbles: true, cancelable: true }))).toBe(false);
    expect(fire(new KeyboardEvent('keydown', { key: 'v', ctrlKey: true, bubbles: true, cancelable: true }))).toBe(false);
    expect(fire(new Event('drop', { bubbles: true, cancelable: true }))).toBe(true);
  });

  const field = (html: string) => () => {
    const holder = document.createElement('div');
    holder.innerHTML = html;
    return document.body.appendChild(holder.firstElementChild!);
  };
  it.each([
    ['text onto a text area', field('<textarea></textarea>'), ['text/plain'], false],
    ['text onto a text input', field('<input type="text">'), ['text/plain'], false],
    ['a file onto a text area', field('<textarea></textarea>'), ['Files'], true],
    ['text onto a read-only text area', field('<textarea readonly></textarea>'), ['text/plain'], true],
    ['a link onto the page', () => document.body, ['text/uri-list', 'text/plain'], true],
    ['a file onto the page', () => document.body, ['Files'], true],
  ])('drag of %s: cancelled %s', (_, target, types, cancelled) => {
    startAt('/');
    const element = target();
    for (const type of ['dragover', 'drop']) {
      const event = new Event(type, { bubbles: true, cancelable: true });
      Object.defineProperty(event, 'dataTransfer', { value: { types, dropEffect: 'copy' } });
      element.dispatchEvent(event);
      expect(event.defaultPrevented, type).toBe(cancelled);
    }
    if (element !== document.body) element.remove();
  });
});

describe('App stored state', () => {
  it('reads the sidebar state once at start and survives refused writes', () => {
    localStorage.setItem(SIDEBAR_FOLDS_KEY, JSON.stringify(['文字工具']));
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    try {
      startAt('/');
      const textGroup = entry('剪贴板').closest('[inert]');
      expect(textGroup).not.toBeNull();
      fireEvent.click(entry('文字工具'));
      expect(entry('剪贴板').closest('[inert]')).toBeNull();
    } finally {
      setItem.mockRestore();
    }
  });
});
