import type { ReactElement } from 'react';

// Whole class names, so that the style sheet keeps both colours.
const ACCENTS = {
  blue: { value: 'text-blue-600', track: 'w-full accent-blue-600' },
  indigo: { value: 'text-indigo-600', track: 'w-full accent-indigo-600' },
} as const;

type Accent = keyof typeof ACCENTS;

interface RangeInputProps {
  id?: string;
  /** The slider's accessible name, where no label element names it. */
  label?: string;
  min: number | string;
  max: number | string;
  step: number | string;
  value: number;
  /** Called with the new position as a number. */
  onChange: (value: number) => void;
  accent?: Accent;
}

/** A full-width slider of an image tool's settings, in the tool's accent colour. */
export function RangeInput({ id, label, min, max, step, value, onChange, accent = 'blue' }: RangeInputProps): ReactElement {
  return (
    <input
      id={id}
      type="range"
      aria-label={label}
      min={min}
      max={max}
      step={step}
      value={value}
      onChange={(event) => onChange(Number(event.target.value))}
      className={ACCENTS[accent].track}
    />
  );
}

interface SettingSliderProps extends Omit<RangeInputProps, 'id' | 'label'> {
  label: string;
  /** The value as shown at the right of the label. */
  shown: string;
}

/** A labelled slider of a settings panel with its value at the right of the label. */
export function SettingSlider({ label, shown, accent = 'blue', ...range }: SettingSliderProps): ReactElement {
  return (
    <div>
      <div className="mb-2 flex justify-between text-sm font-medium text-slate-700">
        <span>{label}</span>
        <span className={ACCENTS[accent].value}>{shown}</span>
      </div>
      <RangeInput label={label} accent={accent} {...range} />
    </div>
  );
}
