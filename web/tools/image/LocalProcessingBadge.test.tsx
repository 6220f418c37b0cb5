import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { LocalProcessingBadge } from './LocalProcessingBadge';

describe('LocalProcessingBadge', () => {
  it('shows the shield and the common text as a plain line', () => {
    render(<LocalProcessingBadge className="mt-3" />);
    const badge = screen.getByTestId('local-processing-badge');
    expect(badge).toHaveTextContent('本地处理，不上传服务器');
    expect(badge).toHaveClass('mt-3');
    expect(badge.querySelector('svg.lucide-shield-check')).toHaveAttribute('width', '12');
    expect(badge.querySelector('.rounded-full')).toBeNull();
  });

  it('shows its own text inside a pill', () => {
    render(<LocalProcessingBadge text="本地安全处理，照片不上传服务器" pill />);
    const pill = screen.getByTestId('local-processing-badge').querySelector('.rounded-full');
    expect(pill).toHaveTextContent('本地安全处理，照片不上传服务器');
    expect(pill).toHaveClass('border', 'bg-white', 'shadow-sm');
  });
});
