import { createElement, type ReactElement, type ReactNode, type Ref, type SVGProps } from 'react';

/**
 * The drawing of one icon: SVG elements in order, each an element tag and its attributes. Every node
 * carries a `key` attribute that identifies it within the icon and is not drawn.
 */
export type IconNode = ReadonlyArray<readonly [tag: string, attributes: Readonly<Record<string, string>>]>;

/** Properties every icon view takes; any further attribute goes onto the `<svg>` element unchanged. */
export interface IconProps extends Omit<SVGProps<SVGSVGElement>, 'ref' | 'color' | 'strokeWidth'> {
  /** Width and height in pixels (default 24). */
  size?: number | string;
  /** Stroke colour (default "currentColor", so text-colour classes colour the icon). */
  color?: string;
  /** Stroke width in units of the 24-unit drawing (default 2). */
  strokeWidth?: number | string;
  /** Keep `strokeWidth` in pixels at any size: the stroke is scaled by 24 / `size`. */
  absoluteStrokeWidth?: boolean;
  /** Extra classes, after "lucide" and "lucide-<name>". */
  className?: string;
  children?: ReactNode;
  ref?: Ref<SVGSVGElement>;
}

/** An icon view made by `createIcon`: a function component drawing one SVG element. */
export type IconView = ((props: IconProps) => ReactElement) & { displayName: string };

/**
 * Class list of an icon named `name`: "lucide", then "lucide-<name>" — for a name with a hyphen before a
 * digit ("trash-2") first the form without that hyphen ("lucide-trash2"), then the name itself — then
 * the caller's classes, with empty and repeated entries dropped.
 */
export function iconClassList(name: string, className?: string): string {
  const classes = ['lucide', `lucide-${name.replace(/-(?=\d)/g, '')}`, `lucide-${name}`, ...(className ?? '').split(/\s+/)];
  return [...new Set(classes.filter((c) => c !== ''))].join(' ');
}

function isGiven(value: unknown): boolean {
  return value !== undefined && value !== null && value !== false && !(Array.isArray(value) && value.length === 0);
}

function hasAccessibleName(attributes: Record<string, unknown>, children: ReactNode): boolean {
  if (isGiven(children)) return true;
  return Object.keys(attributes).some(
    (key) => (key.startsWith('aria-') || key === 'role' || key === 'title') && attributes[key] != null,
  );
}

/**
 * Makes the icon view of the outline icon `name` (kebab case, e.g. "trash-2") from its drawing. The view
 * draws an `<svg>` with view box "0 0 24 24", `size` × `size` pixels, no fill, stroke `color`, round caps
 * and joins; it is hidden from assistive technology (`aria-hidden="true"`) unless it gets children, an
 * "aria-*" attribute, `role` or `title`. Make icons once, at module level:
 *
 *   import briefcaseNode from 'lucide-node:briefcase';
 *   const Briefcase = createIcon('briefcase', briefcaseNode);
 *   <Briefcase size={18} className="text-blue-500" />
 */
export function createIcon(name: string, node: IconNode): IconView {
  function Icon({
    size = 24,
    color = 'currentColor',
    strokeWidth = 2,
    absoluteStrokeWidth = false,
    className,
    children,
    ...attributes
  }: IconProps): ReactElement {
    const stroke = absoluteStrokeWidth ? (Number(strokeWidth) * 24) / Number(size) : strokeWidth;
    const hidden = hasAccessibleName(attributes, children) ? {} : { 'aria-hidden': 'true' as const };
    return createElement(
      'svg',
      {
        xmlns: 'http://www.w3.org/2000/svg',
        width: size,
        height: size,
        viewBox: '0 0 24 24',
        fill: 'none',
        stroke: color,
        strokeWidth: stroke,
        strokeLinecap: 'round',
        strokeLinejoin: 'round',
        className: iconClassList(name, className),
        ...hidden,
        ...attributes,
      },
      ...node.map(([tag, nodeAttributes]) => createElement(tag, nodeAttributes)),
      ...(Array.isArray(children) ? children : [children]),
    );
  }
  Icon.displayName = name.replace(/(^|-)([a-z0-9])/g, (_, __, c: string) => c.toUpperCase());
  return Icon;
}
