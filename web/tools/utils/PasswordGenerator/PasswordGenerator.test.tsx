import { Profiler } from 'react';
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeClipboard, type FakeClipboard } from '../../../testing/clipboard';
import PasswordGenerator from './PasswordGenerator';

const password = () => screen.getByTestId('password').textContent;
const badge = () => screen.getByText(/^强度: /).textContent;
const toggle = (caption: string) => fireEvent.click(screen.getByText(caption));
const copyButton = () => screen.getByRole('button', { name: /复制/ });
const switchBox = (caption: string) => screen.getByLabelText(caption) as HTMLInputElement;

describe('PasswordGenerator', () => {
  let clipboard: FakeClipboard;
  beforeEach(() => {
    vi.useFakeTimers();
    clipboard = installFakeClipboard();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('opens with 16 characters of letters and digits and makes a new one for each change', () => {
    render(<PasswordGenerator />);
    expect(password()).toMatch(/^[A-Za-z0-9]{16}$/);
    fireEvent.change(screen.getByLabelText('密码长度'), { target: { value: '4' } });
    toggle('大写字母 (A-Z)');
    toggle('数字 (0-9)');
    expect(password()).toMatch(/^[a-z]{4}$/);
    expect(badge()).toBe('强度: 弱');
  });

  it('with every set off shows no password, keeps the rating, and copies nothing', () => {
    render(<PasswordGenerator />);
    // Digits only, 16 long: always 3 points.
    for (const caption of ['大写字母 (A-Z)', '小写字母 (a-z)']) toggle(caption);
    expect(badge()).toBe('强度: 中');
    fireEvent.change(screen.getByLabelText('密码长度'), { target: { value: '4' } });
    const rating = badge();
    expect(rating).toBe('强度: 弱');
    toggle('数字 (0-9)');
    expect(password()).toBe('');
    expect(badge()).toBe(rating);
    fireEvent.click(copyButton());
    expect(clipboard.writeText).not.toHaveBeenCalled();
    expect(copyButton().textContent).toBe('复制');
  });

  it('shows no password at all when the secure source fails', () => {
    vi.spyOn(crypto, 'getRandomValues').mockImplementation(() => {
      throw new Error('no secure source');
    });
    render(<PasswordGenerator />);
    expect(password()).toBe('');
    fireEvent.click(screen.getByTitle('重新生成'));
    expect(password()).toBe('');
    fireEvent.click(copyButton());
    expect(clipboard.writeText).not.toHaveBeenCalled();
  });
});

describe('PasswordGenerator under quick input', () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it('shows the new password in the same render as the switch or length that changed', () => {
    // Byte 52 is "0" of the letters and digits, "a" of the lower-case letters alone.
    vi.spyOn(crypto, 'getRandomValues').mockImplementation((bytes) => {
      (bytes as Uint8Array).fill(52);
      return bytes;
    });
    const drawn: string[] = [];
    // Each commit as the page shows it: the password beside the switches and the length.
    const record = () =>
      drawn.push(
        `${password()} ${switchBox('大写字母 (A-Z)').checked} ${switchBox('数字 (0-9)').checked} ` +
          (screen.getByLabelText('密码长度') as HTMLInputElement).value,
      );
    render(
      <Profiler id="password" onRender={record}>
        <PasswordGenerator />
      </Profiler>,
    );
    expect(drawn).toEqual(['0000000000000000 true true 16']);
    drawn.length = 0;
    toggle('大写字母 (A-Z)');
    toggle('数字 (0-9)');
    fireEvent.change(screen.getByLabelText('密码长度'), { target: { value: '4' } });
    expect(drawn).toEqual(['qqqqqqqqqqqqqqqq false true 16', 'aaaaaaaaaaaaaaaa false false 16', 'aaaa false false 4']);
  });

  it('takes many regenerate clicks in quick succession without an error', async () => {
    // Clicks that come quicker than the page's next task, as a burst of input does: each is handled
    // in a microtask of its own, with no act() around it.
    const actEnvironment = (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT;
    (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = false;
    const consoleErrors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const thrown: unknown[] = [];
    const onError = (event: ErrorEvent) => {
      thrown.push(event.error);
      event.preventDefault();
    };
    window.addEventListener('error', onError);
    try {
      render(<PasswordGenerator />);
      const regenerate = screen.getByTitle('重新生成');
      const shown = new Set<string | null>();
      for (let click = 0; click < 80; click++) {
        regenerate.click();
        await Promise.resolve();
        shown.add(password());
      }
      await waitFor(() => expect(password()).toMatch(/^[A-Za-z0-9]{16}$/));
      expect(thrown).toEqual([]);
      expect(consoleErrors).not.toHaveBeenCalled();
      expect(shown.size).toBe(80);
    } finally {
      window.removeEventListener('error', onError);
      (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = actEnvironment;
    }
  });
});
