import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState, type ComponentType } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { loadableView } from './LoadingFallback';

function Counter() {
  const [count, setCount] = useState(0);
  return <button onClick={() => setCount(count + 1)}>count {count}</button>;
}

/** A module load the test settles by hand, counting how often it was started. */
function heldModule() {
  const loads: { resolve: (module: { default: ComponentType }) => void; reject: (error: Error) => void }[] = [];
  const load = vi.fn(
    () => new Promise<{ default: ComponentType }>((resolve, reject) => loads.push({ resolve, reject })),
  );
  return { load, loads };
}

const fallbackShown = () => screen.queryByText('加载工具模块...') !== null;

describe('loadableView', () => {
  it('shows the loading view while the module loads, then the view, loading it once', async () => {
    const { load, loads } = heldModule();
    const View = loadableView(load);
    render(<View />);
    expect(fallbackShown()).toBe(true);
    void View.preload();
    expect(load).toHaveBeenCalledTimes(1);

    await act(async () => loads[0].resolve({ default: Counter }));
    expect(await screen.findByText('count 0')).toBeInTheDocument();
    expect(fallbackShown()).toBe(false);
  });

  it('draws a preloaded view in its first render, without the loading view', async () => {
    const { load, loads } = heldModule();
    const View = loadableView(load);
    const preloaded = View.preload();
    loads[0].resolve({ default: Counter });
    await preloaded;

    render(<View />);
    // No awaiting here: the view must be there in the very render that mounted it.
    expect(screen.getByText('count 0')).toBeInTheDocument();
    expect(fallbackShown()).toBe(false);
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('keeps the state of a view mounted while loading when its parent draws again', async () => {
    const { load, loads } = heldModule();
    const View = loadableView(load);
    const { rerender } = render(<View key="tool" />);
    await act(async () => loads[0].resolve({ default: Counter }));
    fireEvent.click(await screen.findByText('count 0'));

    rerender(<View key="tool" />);
    expect(screen.getByText('count 1')).toBeInTheDocument();
  });

  it('tries a failed load again on the next preload', async () => {
    const { load, loads } = heldModule();
    const View = loadableView(load);
    const first = View.preload();
    loads[0].reject(new Error('network'));
    await expect(first).rejects.toThrow('network');

    const second = View.preload();
    expect(load).toHaveBeenCalledTimes(2);
    loads[1].resolve({ default: Counter });
    await second;
    render(<View />);
    expect(screen.getByText('count 0')).toBeInTheDocument();
  });
});
