import type { ReactElement, ReactNode } from 'react';
import { Download } from '../../shell/icons/shared/download';
import { Upload } from '../../shell/icons/shared/upload';

interface ToolButton {
  label: string;
  onClick: () => void;
  className: string;
}

interface SaveButton extends ToolButton {
  disabled?: boolean;
  /** A save waits for the full-size drawing: a spinner stands in place of the icon. */
  saving?: boolean;
}

interface PickAndSaveButtonsProps {
  /** Classes of the row (or column) the buttons stand in. */
  className: string;
  /** The button that picks a picture, with the upload icon. */
  pick: ToolButton;
  /** The button that saves the result, with the download icon; none while there is nothing to save. */
  save?: SaveButton;
  /** What stands in the row before the buttons. */
  children?: ReactNode;
}

/** An image tool's pair of buttons: pick a picture, save the result. */
export function PickAndSaveButtons({ className, pick, save, children }: PickAndSaveButtonsProps): ReactElement {
  return (
    <div className={className}>
      {children}
      <button type="button" onClick={pick.onClick} className={pick.className}>
        <Upload size={16} />
        {pick.label}
      </button>
      {save && (
        <button type="button" onClick={save.onClick} disabled={save.disabled} className={save.className}>
          {save.saving ? (
            <span className="h-4 w-4 animate-spin rounded-full border-2 border-white/40 border-t-white" data-testid="saving" />
          ) : (
            <Download size={16} />
          )}
          {save.label}
        </button>
      )}
    </div>
  );
}
