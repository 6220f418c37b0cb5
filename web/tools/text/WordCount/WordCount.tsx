import { useDeferredValue, useMemo, useState, type ReactElement } from 'react';
import fileTextNode from 'lucide-node:file-text';
import { useCopyFeedback } from '../../../shell/CopyFeedback';
import { createIcon } from '../../../shell/icons/createIcon';
import { TextAlignStart, X } from '../../../shell/icons';
import { CopyButton } from '../../common/CopyButton';
import { BusySign, useLargePaste } from '../../common/BusySign';
import { TextPanel } from '../../common/TextPanel';
import { ToolCardHead } from '../../common/ToolCardHead';
import { computeTextStats } from './WordCount.logic';

const FileText = createIcon('file-text', fileTextNode);

interface StatTile {
  label: string;
  value: number;
  tileClass: string;
  figureClass: string;
}

export default function WordCount(): ReactElement {
  const [inputText, setInputText] = useState('');
  const { copied, copy } = useCopyFeedback();
  // The figures follow the text: a key press is drawn first, and the count of a long text comes after.
  const countedText = useDeferredValue(inputText);
  const stats = useMemo(() => computeTextStats(countedText), [countedText]);
  // A large paste shows the busy sign until its text is in and counted.
  const paste = useLargePaste(countedText === inputText);
  const changeText = (text: string) => {
    setInputText(text);
    paste.arrived();
  };

  const tiles: StatTile[] = [
    {
      label: '总字符数',
      value: stats.total,
      tileClass: 'rounded-lg border border-slate-100/50 bg-blue-50 p-3',
      figureClass: 'mt-1 text-xl font-bold text-blue-600',
    },
    {
      label: '不含空格',
      value: stats.noSpace,
      tileClass: 'rounded-lg border border-slate-100/50 bg-indigo-50 p-3',
      figureClass: 'mt-1 text-xl font-bold text-indigo-600',
    },
    {
      label: '中文字数',
      value: stats.chinese,
      tileClass: 'rounded-lg border border-slate-100/50 bg-emerald-50 p-3',
      figureClass: 'mt-1 text-xl font-bold text-emerald-600',
    },
    {
      label: '英文单词',
      value: stats.english,
      tileClass: 'rounded-lg border border-slate-100/50 bg-orange-50 p-3',
      figureClass: 'mt-1 text-xl font-bold text-orange-600',
    },
    {
      label: '数字个数',
      value: stats.number,
      tileClass: 'rounded-lg border border-slate-100/50 bg-pink-50 p-3',
      figureClass: 'mt-1 text-xl font-bold text-pink-600',
    },
    {
      label: '行数',
      value: stats.lines,
      tileClass: 'rounded-lg border border-slate-100/50 bg-slate-100 p-3',
      figureClass: 'mt-1 text-xl font-bold text-slate-600',
    },
  ];

  return (
    <div className="mx-auto flex h-full max-w-5xl flex-col p-4">
      {/* The figures column is 320 px wide beside the editor. Beside the full sidebar that leaves the editor
          room only from a window width of 1,024 px; below that the columns stack, with a lower editor, less
          space inside the card and the tiles in three columns, so that at the window's start size the text
          and its figures are both on screen. */}
      <div className="flex flex-1 flex-col gap-6 rounded-2xl border border-slate-100 bg-white p-4 shadow-sm lg:flex-row lg:p-6">
        <div className="flex min-w-0 flex-1 flex-col">
          <div className="mb-4 flex items-center justify-between">
            <ToolCardHead
              icon={<TextAlignStart size={20} className="text-blue-600" />}
              tileClassName="rounded-lg bg-blue-100 p-2"
              title="字数统计"
            />
            <div className="flex items-center gap-2">
              {paste.busy && <BusySign className="text-blue-600" />}
              <button
                type="button"
                title="清空"
                onClick={() => changeText('')}
                className="rounded-lg p-2 text-slate-400 transition-colors hover:bg-slate-50 hover:text-slate-600"
              >
                <X size={18} />
              </button>
              <CopyButton
                copied={copied}
                onCopy={() => copy(inputText)}
                title="复制"
                disabled={inputText === ''}
                iconSize={18}
                className="rounded-lg p-2 text-slate-400 transition-colors hover:bg-blue-50 hover:text-blue-600"
                copiedClassName="rounded-lg bg-green-50 p-2 text-green-600 transition-colors"
              />
            </div>
          </div>
          <TextPanel
            value={inputText}
            onTextChange={changeText}
            onLargePaste={paste.begin}
            placeholder="在此输入或粘贴需要统计的文本..."
            className="min-h-[6rem] w-full flex-1 resize-none rounded-xl border border-slate-200 bg-slate-50 p-4 font-mono text-base leading-relaxed outline-none focus:ring-2 focus:ring-blue-500 lg:min-h-[200px]"
          />
        </div>
        <div className="flex w-full flex-col gap-4 lg:w-80">
          <div className="rounded-xl border border-slate-100 bg-slate-50 p-4">
            <h3 className="mb-4 text-xs font-bold text-slate-400">统计详情</h3>
            <div className="grid grid-cols-3 gap-3 lg:grid-cols-2">
              {tiles.map((tile) => (
                <div key={tile.label} className={tile.tileClass}>
                  <div className="text-xs text-slate-500">{tile.label}</div>
                  <div className={tile.figureClass}>{tile.value}</div>
                </div>
              ))}
            </div>
            <div className="mt-4 border-t border-slate-200 pt-4">
              <div className="mb-2 flex items-center justify-between text-sm text-slate-600">
                <span>有效段落:</span>
                <span className="font-bold">{stats.paragraphs}</span>
              </div>
            </div>
          </div>
          <div className="flex flex-1 flex-col items-center justify-center rounded-xl bg-gradient-to-br from-indigo-500 to-blue-600 p-6 text-white shadow-lg shadow-blue-200">
            <FileText size={48} className="opacity-80" />
            <div className="mt-4 text-4xl font-bold">{stats.total}</div>
            <div className="mt-2 text-sm opacity-80">当前总字符数</div>
          </div>
        </div>
      </div>
    </div>
  );
}
