import type { ReactElement, ReactNode } from 'react';

export interface ToolCardHeadProps {
  /** The tool's icon view, sized and coloured by the caller (`<Type size={24} className="text-indigo-600" />`); none for a head of text alone. */
  icon?: ReactNode;
  /** Classes of the tinted tile around the icon: corners, fill, inner space ("rounded-lg bg-blue-100 p-2"); without, the icon stands bare. */
  tileClassName?: string;
  /** The icon stands at the start of the title's own line instead of beside the title and subtitle. */
  iconInTitle?: boolean;
  title: string;
  /** Classes of the title; by default 18 px bold dark slate, laid out as a row with 8 px gaps when the icon is in it. */
  titleClassName?: string;
  /** A line under the title. */
  subtitle?: string;
  /** Classes of the subtitle; by default 14 px grey beside an icon, 12 px grey 4 px under the title when stacked. */
  subtitleClassName?: string;
  /** Classes of the row (beside; by default a centred row with 12 px gaps), or of the box around a stacked title and subtitle. */
  className?: string;
}

/**
 * The head of a tool's card, in one of two shapes. Beside: the icon (on a tinted tile, or bare) and, 12 px
 * to the right, the title (an `h2`) with an optional subtitle under it; without a subtitle the title
 * stands directly in the row. Stacked, where the icon is in the title's line or there is no icon: the
 * title with the subtitle under it, or the title alone where there is no subtitle.
 */
export function ToolCardHead({
  icon,
  tileClassName,
  iconInTitle = false,
  title,
  titleClassName,
  subtitle,
  subtitleClassName,
  className,
}: ToolCardHeadProps): ReactElement {
  if (iconInTitle || icon === undefined) {
    const heading = (
      <h2 className={titleClassName ?? (iconInTitle ? 'flex items-center gap-2 text-lg font-bold text-slate-800' : 'text-lg font-bold text-slate-800')}>
        {iconInTitle && icon}
        {title}
      </h2>
    );
    if (subtitle === undefined) return heading;
    return (
      <div className={className}>
        {heading}
        <p className={subtitleClassName ?? 'mt-1 text-xs text-slate-500'}>{subtitle}</p>
      </div>
    );
  }
  const heading = <h2 className={titleClassName ?? 'text-lg font-bold text-slate-800'}>{title}</h2>;
  return (
    <div className={className ?? 'flex items-center gap-3'}>
      {tileClassName === undefined ? icon : <div className={tileClassName}>{icon}</div>}
      {subtitle === undefined ? (
        heading
      ) : (
        <div>
          {heading}
          <p className={subtitleClassName ?? 'text-sm text-slate-500'}>{subtitle}</p>
        </div>
      )}
    </div>
  );
}
