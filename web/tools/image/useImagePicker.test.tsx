import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { FILES_DROPPED_EVENT } from '../../shell/droppedFiles';
import { useImagePicker } from './useImagePicker';

function Picker({ multiple, onFiles }: { multiple?: boolean; onFiles: (files: File[]) => void }) {
  const picker = useImagePicker({ multiple, onFiles });
  return (
    <div>
      <button type="button" onClick={picker.open}>
        pick
      </button>
      {picker.input}
    </div>
  );
}

const picture = (name: string) => new File([new Uint8Array([1, 2, 3])], name, { type: 'image/png' });

function drop(records: unknown) {
  act(() => {
    window.dispatchEvent(new CustomEvent(FILES_DROPPED_EVENT, { detail: records }));
  });
}

describe('useImagePicker', () => {
  it('keeps a hidden input for pictures that its open() clicks', () => {
    render(<Picker onFiles={() => {}} />);
    const input = screen.getByTestId('image-picker-input') as HTMLInputElement;
    expect(input).toHaveAttribute('accept', 'image/*');
    expect(input).toHaveClass('hidden');
    expect(input.multiple).toBe(false);
    const click = vi.spyOn(input, 'click');
    fireEvent.click(screen.getByText('pick'));
    expect(click).toHaveBeenCalledOnce();
  });

  it('hands on a pick and ignores an empty selection', () => {
    const onFiles = vi.fn();
    render(<Picker multiple onFiles={onFiles} />);
    const input = screen.getByTestId('image-picker-input');
    fireEvent.change(input, { target: { files: [] } });
    expect(onFiles).not.toHaveBeenCalled();
    const files = [picture('a.png'), picture('b.png')];
    fireEvent.change(input, { target: { files } });
    expect(onFiles).toHaveBeenCalledWith(files);
  });

  it('takes pictures dropped through the shell like a pick, and only while mounted', async () => {
    const onFiles = vi.fn();
    const view = render(<Picker onFiles={onFiles} />);
    drop([
      { name: 'notes.txt', type: 'text/plain', data: btoa('hello') },
      { name: 'photo.png', type: 'image/png', data: btoa('\x89PNG') },
      { name: 'second.png', type: 'image/png', data: btoa('\x89PNG') },
    ]);
    expect(onFiles).toHaveBeenCalledOnce();
    const [[files]] = onFiles.mock.calls as [[File[]]];
    expect(files.map((file) => [file.name, file.type, file.size])).toEqual([['photo.png', 'image/png', 4]]);
    expect([...new Uint8Array(await files[0].arrayBuffer())]).toEqual([0x89, 0x50, 0x4e, 0x47]);

    drop([{ name: 'notes.txt', type: 'text/plain', data: btoa('hello') }]);
    drop([{ name: 'broken.png', type: 'image/png', data: '%%%' }, { name: 'x.png' }, 'x']);
    drop({ name: 'photo.png', type: 'image/png', data: '' });
    view.unmount();
    drop([{ name: 'photo.png', type: 'image/png', data: btoa('\x89PNG') }]);
    expect(onFiles).toHaveBeenCalledOnce();
  });

  it('hands every dropped picture to a tool that takes several', () => {
    const onFiles = vi.fn();
    render(<Picker multiple onFiles={onFiles} />);
    drop([
      { name: 'a.jpg', type: 'image/jpeg', data: btoa('a') },
      { name: 'b.webp', type: 'image/webp', data: btoa('b') },
    ]);
    expect((onFiles.mock.calls[0][0] as File[]).map((file) => file.name)).toEqual(['a.jpg', 'b.webp']);
  });
});
