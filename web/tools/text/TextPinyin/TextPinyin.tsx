import { memo, useEffect, useRef, useState, type ReactElement } from 'react';
import { useCopyFeedback } from '../../../shell/CopyFeedback';
import { Languages, X } from '../../../shell/icons';
import { afterNextFrame } from '../../../shell/preload';
import { CopyButton } from '../../common/CopyButton';
import { BusySign } from '../../common/BusySign';
import { LARGE_PASTE_LENGTH, TextPanel } from '../../common/TextPanel';
import { ToolCardHead } from '../../common/ToolCardHead';
import { runInSlices } from '../../common/runInSlices';
import { loadedPinyin, loadPinyin } from './pinyinDictionary';
import { displayBlocks, PinyinConverter, SPACINGS, TONE_STYLES, type Spacing, type ToneStyle } from './TextPinyin.logic';

// From this length on the result follows the text: it is converted in slices between key presses, once
// typing has paused, and shown when it is whole; meanwhile the result card says that it is working.
// Shorter texts are converted at once on every change.
const FOLLOW_FROM_LENGTH = LARGE_PASTE_LENGTH;
const TYPING_PAUSE_MS = 300;

const CHOSEN_OPTION = 'rounded-lg border border-emerald-500 bg-emerald-50 px-3 py-1.5 text-sm text-emerald-700';
const OTHER_OPTION = 'rounded-lg border border-slate-200 bg-white px-3 py-1.5 text-sm text-slate-600';

interface OptionRowProps<T extends string> {
  label: string;
  options: ReadonlyArray<{ value: T; caption: string }>;
  chosen: T;
  onChoose: (value: T) => void;
}

function OptionRow<T extends string>({ label, options, chosen, onChoose }: OptionRowProps<T>): ReactElement {
  return (
    <div role="group" aria-label={label}>
      <div className="mb-2 text-xs font-medium text-slate-500">{label}</div>
      <div className="flex flex-wrap gap-2">
        {options.map(({ value, caption }) => (
          <button
            key={value}
            type="button"
            aria-pressed={value === chosen}
            className={value === chosen ? CHOSEN_OPTION : OTHER_OPTION}
            onClick={() => onChoose(value)}
          >
            {caption}
          </button>
        ))}
      </div>
    </div>
  );
}

/**
 * The result as flowing text; a long one in blocks that are laid out and drawn only near the screen, each
 * block starting a new line.
 */
const ResultText = memo(function ResultText({ text }: { text: string }): ReactElement {
  const blocks = displayBlocks(text);
  if (blocks.length === 1) return <>{text}</>;
  return (
    <>
      {blocks.map((block, position) => (
        <span key={position} className="block [contain-intrinsic-size:auto_2000px] [content-visibility:auto]">
          {block}
        </span>
      ))}
    </>
  );
});

/**
 * Chinese text to pinyin, converted live as the text, tone style or spacing changes. The converter comes
 * after the view is drawn (`loadPinyin`): what is typed or chosen before it is there is converted when it
 * comes, and the result card says that it is working meanwhile.
 */
export default function TextPinyin(): ReactElement {
  const [chineseText, setChineseText] = useState('');
  const [toneStyle, setToneStyle] = useState<ToneStyle>('symbol');
  const [spacing, setSpacing] = useState<Spacing>('space');
  const [pinyinText, setPinyinText] = useState('');
  // A large paste being taken in, or a conversion running in slices.
  const [working, setWorking] = useState(false);
  const { copied, copy } = useCopyFeedback();
  const [converter, setConverter] = useState(() => {
    const pinyinOf = loadedPinyin();
    return pinyinOf && new PinyinConverter(pinyinOf);
  });
  const stopConversion = useRef<(() => void) | undefined>(undefined);
  const converterLoad = useRef<Promise<void> | undefined>(undefined);
  // The converter once loaded, for a change made before the render that shows it (its handler still sees
  // no converter, and the load is over).
  const loaded = useRef<PinyinConverter | undefined>(converter);
  const mounted = useRef(true);
  // The text and options of the latest change, for the converter to convert when it comes.
  const latestInput = useRef<{ text: string; style: ToneStyle; choice: Spacing }>({ text: '', style: 'symbol', choice: 'space' });

  const convertWith = (using: PinyinConverter, text: string, style: ToneStyle, choice: Spacing, afterTyping: boolean) => {
    stopConversion.current?.();
    stopConversion.current = undefined;
    if (text.length < FOLLOW_FROM_LENGTH) {
      setPinyinText(using.convert(text, style, choice));
      setWorking(false);
      return;
    }
    setWorking(true);
    stopConversion.current = runInSlices(
      using.convertStepwise(text, style, choice),
      (result) => {
        setPinyinText(result);
        setWorking(false);
      },
      afterTyping ? TYPING_PAUSE_MS : 0,
    );
  };
  // Loads the converter unless it is loaded or on its way, then converts the newest input with it; a
  // failed load is tried again on the next change.
  const loadConverter = () => {
    converterLoad.current ??= loadPinyin().then(
      (pinyinOf) => {
        if (!mounted.current) return;
        const made = new PinyinConverter(pinyinOf);
        loaded.current = made;
        setConverter(made);
        const { text, style, choice } = latestInput.current;
        convertWith(made, text, style, choice, false);
      },
      (error: unknown) => {
        converterLoad.current = undefined;
        console.error(error);
      },
    );
  };
  useEffect(() => {
    mounted.current = true;
    // Once the view is drawn: the converter's module takes a while to run, and run before the view's first
    // frame it held that frame back (a change before then loads it at once).
    if (!converter)
      afterNextFrame(() => {
        if (mounted.current) loadConverter();
      });
    return () => {
      mounted.current = false;
      stopConversion.current?.();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once, when the view is first on screen; a change before then loads the converter itself
  }, []);

  const convert = (text: string, style: ToneStyle, choice: Spacing, afterTyping: boolean) => {
    latestInput.current = { text, style, choice };
    if (loaded.current) convertWith(loaded.current, text, style, choice, afterTyping);
    else loadConverter();
  };
  const changeText = (text: string) => {
    setChineseText(text);
    convert(text, toneStyle, spacing, true);
  };
  const chooseToneStyle = (style: ToneStyle) => {
    if (style === toneStyle) return;
    setToneStyle(style);
    convert(chineseText, style, spacing, false);
  };
  const chooseSpacing = (choice: Spacing) => {
    if (choice === spacing) return;
    setSpacing(choice);
    convert(chineseText, toneStyle, choice, false);
  };
  // Something to convert, and no converter yet to do it.
  const awaitingConverter = !converter && chineseText !== '';
  return (
    // As a row (from 1,024 px) as high as the tool area, so that the result fills the right-hand column.
    <div className="mx-auto flex h-full max-w-5xl flex-col gap-6 p-4 lg:h-[calc(100vh-8rem)] lg:flex-row">
      <div className="flex flex-1 flex-col rounded-2xl border border-slate-100 bg-white p-6 shadow-sm">
        <ToolCardHead
          className="mb-4 flex items-center gap-3"
          icon={<Languages size={20} className="text-emerald-600" />}
          tileClassName="rounded-lg bg-emerald-100 p-2"
          title="汉字转拼音"
        />
        <TextPanel
          className="min-h-[8rem] w-full flex-1 resize-none rounded-xl border border-slate-200 bg-slate-50 p-4 text-base [contain:size_layout] focus:outline-none focus:ring-2 focus:ring-emerald-500"
          placeholder="请输入中文汉字..."
          value={chineseText}
          onTextChange={changeText}
          onLargePaste={() => setWorking(true)}
        />
        <div className="mt-4 flex justify-end">
          <button
            type="button"
            className="flex items-center gap-1 text-sm text-slate-400 hover:text-slate-600"
            onClick={() => changeText('')}
          >
            <X size={14} />
            {' 清空输入'}
          </button>
        </div>
      </div>

      {/* In the column form (a window narrower than 1,024 px) the result comes before the settings, so that
          the text and its pinyin are on screen together. */}
      <div className="flex flex-1 flex-col gap-6">
        <div className="order-last rounded-2xl border border-slate-100 bg-white p-6 shadow-sm lg:order-none">
          <h3 className="mb-4 text-sm font-bold text-slate-700">转换设置</h3>
          <div className="space-y-4">
            <OptionRow label="声调样式" options={TONE_STYLES} chosen={toneStyle} onChoose={chooseToneStyle} />
            <OptionRow label="拼音间距" options={SPACINGS} chosen={spacing} onChoose={chooseSpacing} />
          </div>
        </div>

        <div className="relative flex flex-1 flex-col rounded-2xl border border-slate-100 bg-white p-6 shadow-sm">
          <div className="mb-4 flex items-center gap-3">
            <h3 className="text-sm font-bold text-slate-700">转换结果</h3>
            {(working || awaitingConverter) && (
              <BusySign className="text-emerald-600" />
            )}
          </div>
          {/* Its own scroll box, whose size its content does not change: a key press in the text area then
              leaves the result's layout alone, however long the result. */}
          <div
            data-testid="pinyin-result"
            className="custom-scrollbar min-h-[8rem] flex-1 overflow-y-auto break-words rounded-xl border border-emerald-100/50 bg-emerald-50/50 p-4 text-lg font-medium leading-relaxed text-slate-800 [contain:strict]"
          >
            {pinyinText === '' ? <span className="text-sm font-normal text-slate-400">等待输入...</span> : <ResultText text={pinyinText} />}
          </div>
          <CopyButton
            copied={copied}
            onCopy={() => copy(pinyinText)}
            title="复制结果"
            disabled={pinyinText === ''}
            iconSize={18}
            className="absolute right-6 top-6 rounded-lg border border-slate-200 bg-white p-2 text-slate-600 shadow-sm transition-all hover:border-emerald-200 hover:bg-emerald-50 hover:text-emerald-600 disabled:opacity-50"
          />
        </div>
      </div>
    </div>
  );
}
