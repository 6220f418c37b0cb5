import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { UploadZone } from './UploadZone';

describe('UploadZone', () => {
  it('is reached with Tab and opens the file dialog on a click, Enter and Space', async () => {
    const user = userEvent.setup();
    const onChoose = vi.fn();
    render(<UploadZone onChoose={onChoose} className="zone" text="点击上传图片" hint="支持 JPG, PNG" />);
    await user.tab();
    const zone = screen.getByRole('button', { name: /点击上传图片/ });
    expect(zone).toHaveFocus();
    await user.keyboard('{Enter}');
    await user.keyboard(' ');
    await user.click(zone);
    expect(onChoose).toHaveBeenCalledTimes(3);
    expect(zone).toHaveTextContent('点击上传图片支持 JPG, PNG');
  });

  it('shows what it is given in place of its words', () => {
    render(
      <UploadZone onChoose={() => undefined} className="zone" text="点击上传图片">
        <span>photo.png</span>
      </UploadZone>,
    );
    expect(screen.getByRole('button')).toHaveTextContent(/^photo\.png$/);
  });
});
