import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { FILES_DROPPED_EVENT } from '../../shell/droppedFiles';
import { useImagePicker } from './useImagePicker';

function Picker({ multiple, onFiles }: { multiple?: boolean; onFiles: (files: File[], refused: unknown[]) => void }) {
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
    expect(onFiles).toHaveBeenCalledWith(files, []);
  });

  it('takes pictures dropped through the shell like a pick, and only while mounted', async () => {
    const onFiles = vi.fn();
    const view = render(<Picker onFiles={onFiles} />);
    drop([{ name: 'photo.png', type: 'image/png', data: btoa('\x89PNG') }]);
    expect(onFiles).toHaveBeenCalledOnce();
    const [[files]] = onFiles.mock.calls as [[File[]]];
    expect(files.map((file) => [file.name, file.type, file.size])).toEqual([['photo.png', 'image/png', 4]]);
    expect([...new Uint8Array(await files[0].arrayBuffer())]).toEqual([0x89, 0x50, 0x4e, 0x47]);

    drop([{ name: 'broken.png', type: 'image/png', data: '%%%' }, { name: 'x.png' }, 'x']);
    drop({ name: 'photo.png', type: 'image/png', data: '' });
    view.unmount();
    drop([{ name: 'photo.png', type: 'image/png', data: btoa('\x89PNG') }]);
    expect(onFiles).toHaveBeenCalledOnce();
  });

  // Picked or dropped alike: what is not a picture by its type, and pictures beyond the first in a tool
  // that takes one, are named with why; a file of no known type is left to the decoder.
  it.each([
    [
      'one picture',
      false,
      [
        ['notes.txt', 'text/plain'],
        ['photo.png', 'image/png'],
        ['second.jpg', 'image/jpeg'],
        ['no type', ''],
      ],
      ['photo.png'],
      [
        { name: 'notes.txt', reason: '不是图片' },
        { name: 'second.jpg', reason: '此工具一次只处理一张图片，已取第一张' },
        { name: 'no type', reason: '此工具一次只处理一张图片，已取第一张' },
      ],
    ],
    [
      'several pictures',
      true,
      [
        ['a.jpg', 'image/jpeg'],
        ['notes.txt', 'text/plain'],
        ['b.webp', 'image/webp'],
        ['no type', ''],
      ],
      ['a.jpg', 'b.webp', 'no type'],
      [{ name: 'notes.txt', reason: '不是图片' }],
    ],
    ['only text', false, [['notes.txt', 'text/plain']], [], [{ name: 'notes.txt', reason: '不是图片' }]],
  ] as const)('a tool taking %s names every file it does not take', (_, multiple, given, taken, refused) => {
    const picked = vi.fn();
    const dropped = vi.fn();
    const view = render(<Picker multiple={multiple} onFiles={picked} />);
    fireEvent.change(screen.getByTestId('image-picker-input'), { target: { files: given.map(([name, type]) => new File(['x'], name, { type })) } });
    view.unmount();
    render(<Picker multiple={multiple} onFiles={dropped} />);
    drop(given.map(([name, type]) => ({ name, type, data: btoa('x') })));
    for (const onFiles of [picked, dropped]) {
      expect(onFiles).toHaveBeenCalledOnce();
      const [[files, named]] = onFiles.mock.calls as [[File[], unknown[]]];
      expect(files.map((file) => file.name)).toEqual(taken);
      expect(named).toEqual(refused);
    }
  });
});
