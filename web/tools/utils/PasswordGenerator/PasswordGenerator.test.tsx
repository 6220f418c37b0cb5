import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeClipboard, type FakeClipboard } from '../../text/fakeClipboard';
import PasswordGenerator from './PasswordGenerator';

const password = () => screen.getByTestId('password').textContent;
const badge = () => screen.getByText(/^强度: /).textContent;
const toggle = (caption: string) => fireEvent.click(screen.getByText(caption));
const copyButton = () => screen.getByRole('button', { name: /复制/ });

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
