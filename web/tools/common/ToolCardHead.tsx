import type { ReactElement, ReactNode } from 'react';

export interface ToolCardHeadProps {
  /** The tool's icon view, sized and coloured by the caller (`<Type size={24} className="text-indigo-600" />`). */
  icon: ReactNode;
  /** Classes of the tinted tile around the icon: corners, fill, inner space ("rounded-lg bg-blue-100 p-2"). */
  tileClassName: string;
  title: string;
  /** Classes of the title; by default 18 px bold dark slate. */
  titleClassName?: string;
  /** A line under the title. */
  subtitle?: string;
  /** Classes of the subtitle; by default 14 px grey. */
  subtitleClassName?: string;
  /** Classes of the row, where the card wants space below it or a row that does not shrink. */
  className?: string;
}

/**
 * The head of a tool's card: its icon on a tinted tile and, 12 px to the right, the title (an `h2`) with an
 * optional subtitle under it. Without a subtitle the title stands directly in the row.
 */
export function ToolCardHead({
  icon,
  tileClassName,
  title,
  titleClassName = 'text-lg font-bold text-slate-800',
  subtitle,
  subtitleClassName = 'text-sm text-slate-500',
  className = 'flex items-center gap-3',
}: ToolCardHeadProps): ReactElement {
  const heading = <h2 className={titleClassName}>{title}</h2>;
  return (
    <div className={className}>
      <div className={tileClassName}>{icon}</div>
      {subtitle === undefined ? (
        heading
      ) : (
        <div>
          {heading}
          <p className={subtitleClassName}>{subtitle}</p>
        </div>
      )}
    </div>
  );
}
