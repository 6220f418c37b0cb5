import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { createIcon, iconClassList } from './createIcon';
import trashNode from 'lucide-node:trash-2';
import { Trash2 } from './shared/trash-2';
import * as shellIcons from './index';

const dot = createIcon('dot', [['circle', { cx: '12', cy: '12', r: '1', key: 'a' }]]);

function svgOf(element: React.ReactElement): SVGSVGElement {
  const { container } = render(element);
  return container.querySelector('svg')!;
}

describe('createIcon', () => {
  it('draws "trash-2" at size 14 with both class forms and the drawing in order', () => {
    const svg = svgOf(<Trash2 size={14} className="text-red-500" />);
    expect(svg.namespaceURI).toBe('http://www.w3.org/2000/svg');
    expect(svg.getAttribute('class')).toBe('lucide lucide-trash2 lucide-trash-2 text-red-500');
    expect(svg.getAttribute('width')).toBe('14');
    expect(svg.getAttribute('height')).toBe('14');
    expect(svg.getAttribute('viewBox')).toBe('0 0 24 24');
    expect(svg.getAttribute('fill')).toBe('none');
    expect(svg.getAttribute('stroke')).toBe('currentColor');
    expect(svg.getAttribute('stroke-width')).toBe('2');
    expect(svg.getAttribute('stroke-linecap')).toBe('round');
    expect(svg.getAttribute('stroke-linejoin')).toBe('round');
    expect(svg.getAttribute('aria-hidden')).toBe('true');
    const drawn = [...svg.children].map((child) => child.getAttribute('d'));
    expect(drawn).toEqual(trashNode.map(([, attributes]) => attributes.d));
    expect(svg.querySelector('[key]')).toBeNull();
  });

  it.each([
    ['trash-2', undefined, 'lucide lucide-trash2 lucide-trash-2'],
    ['mouse-pointer-2', 'a  b', 'lucide lucide-mouse-pointer2 lucide-mouse-pointer-2 a b'],
    ['check', 'lucide  check lucide-check', 'lucide lucide-check check'],
    ['x', '', 'lucide lucide-x'],
  ])('class list of %s with %j', (name, className, expected) => {
    expect(iconClassList(name, className)).toBe(expected);
  });

  it.each([
    ['no accessibility attribute', {}, null, 'true'],
    ['aria-label', { 'aria-label': '删除' }, null, null],
    ['role', { role: 'img' }, null, null],
    ['title attribute', { title: '复制' }, null, null],
    ['children', {}, <title key="t">复制</title>, null],
  ])('aria-hidden with %s', (_, attributes, children, expected) => {
    const svg = svgOf(dot({ ...attributes, children }));
    expect(svg.getAttribute('aria-hidden')).toBe(expected);
  });

  it('scales an absolute stroke width by 24 / size and passes other attributes after the defaults', () => {
    const svg = svgOf(dot({ size: 18, absoluteStrokeWidth: true, color: 'red', 'data-x': '1', fill: 'blue' } as never));
    expect(Number(svg.getAttribute('stroke-width'))).toBeCloseTo((2 * 24) / 18);
    expect(svg.getAttribute('stroke')).toBe('red');
    expect(svg.getAttribute('data-x')).toBe('1');
    expect(svg.getAttribute('fill')).toBe('blue');
  });

  it('puts the caller\'s children after the drawing', () => {
    const svg = svgOf(dot({ children: <rect key="r" width="1" height="1" /> }));
    expect([...svg.children].map((c) => c.tagName)).toEqual(['circle', 'rect']);
  });

  it('takes a renamed icon\'s drawing from the name it is renamed to', async () => {
    const renamed = (await import('lucide-react/icons/face-slightly-smiling')) as unknown as {
      __iconData: { node: unknown };
    };
    const svg = svgOf(<shellIcons.Smile />);
    expect(svg.getAttribute('class')).toBe('lucide lucide-smile');
    expect([...svg.children].map((c) => c.outerHTML)).toEqual(
      (renamed.__iconData.node as [string, Record<string, string>][]).map(([tag, attributes]) => {
        const element = document.createElementNS('http://www.w3.org/2000/svg', tag);
        for (const [name, value] of Object.entries(attributes)) if (name !== 'key') element.setAttribute(name, value);
        return element.outerHTML;
      }),
    );
  });

  it('every shell icon has a drawing', () => {
    for (const [exportName, Icon] of Object.entries(shellIcons)) {
      const svg = svgOf(<Icon />);
      expect(svg.children.length, exportName).toBeGreaterThan(0);
    }
  });
});
