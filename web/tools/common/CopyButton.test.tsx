import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { CopyButton } from './CopyButton';

const REST = 'rounded-lg p-2 text-slate-400';
const COPIED = 'rounded-lg bg-green-50 p-2 text-green-600';

describe('CopyButton', () => {
  it.each([
    // copied, label, copiedClassName, disabled -> icon, caption, classes
    [false, undefined, undefined, false, 'lucide-copy', '', REST],
    [true, undefined, undefined, false, 'lucide-check', '', REST],
    [false, undefined, COPIED, false, 'lucide-copy', '', REST],
    [true, undefined, COPIED, false, 'lucide-check', '', COPIED],
    [false, '复制结果', undefined, false, 'lucide-copy', '复制结果', REST],
    [true, '复制结果', undefined, false, 'lucide-check', '已复制', REST],
    // A disabled button still follows the copied state.
    [true, '复制', COPIED, true, 'lucide-check', '已复制', COPIED],
  ] as const)(
    'copied %s, label %j, copied look %j, disabled %s: %s, caption %j',
    (copied, label, copiedClassName, disabled, icon, caption, classes) => {
      render(
        <CopyButton
          copied={copied}
          onCopy={() => undefined}
          iconSize={18}
          className={REST}
          copiedClassName={copiedClassName}
          label={label}
          title="复制"
          disabled={disabled}
        />,
      );
      const button = screen.getByTitle('复制') as HTMLButtonElement;
      expect(button).toHaveAttribute('type', 'button');
      expect(button.className).toBe(classes);
      expect(button.textContent).toBe(caption);
      expect(button.querySelectorAll('svg')).toHaveLength(1);
      const svg = button.querySelector('svg')!;
      expect(svg).toHaveClass(icon);
      expect(svg.getAttribute('width')).toBe('18');
      expect(button.disabled).toBe(disabled);
    },
  );

  it('calls onCopy on a press, and not while disabled', () => {
    const onCopy = vi.fn();
    const { rerender } = render(
      <CopyButton copied={false} onCopy={onCopy} iconSize={12} className={REST} title="复制" />,
    );
    fireEvent.click(screen.getByTitle('复制'));
    expect(onCopy).toHaveBeenCalledTimes(1);
    rerender(<CopyButton copied={false} onCopy={onCopy} iconSize={12} className={REST} title="复制" disabled />);
    fireEvent.click(screen.getByTitle('复制'));
    expect(onCopy).toHaveBeenCalledTimes(1);
  });
});
