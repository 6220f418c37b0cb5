import { useState, type ReactElement } from 'react';
import rotateCcwNode from 'lucide-node:rotate-ccw';
import { useCopyFeedback } from '../../../shell/CopyFeedback';
import { createIcon } from '../../../shell/icons/createIcon';
import { Type } from '../../../shell/icons';
import { ArrowDown } from '../../../shell/icons/shared/arrow-down';
import { CopyButton } from '../../common/CopyButton';
import { BusySign, useLargePaste } from '../../common/BusySign';
import { TextPanel } from '../../common/TextPanel';
import { ToolCardHead } from '../../common/ToolCardHead';
import { caseModeButtons, convertCase } from './TextCaseConverter.logic';

const RotateCcw = createIcon('rotate-ccw', rotateCcwNode);

export default function TextCaseConverter(): ReactElement {
  const [inputText, setInputText] = useState('');
  const [resultText, setResultText] = useState('');
  // A large paste shows the busy sign until its text is in.
  const paste = useLargePaste(true);
  const { copied, copy } = useCopyFeedback();

  const clear = () => {
    setInputText('');
    setResultText('');
  };

  return (
    <div className="mx-auto flex h-full max-w-4xl flex-col p-4">
      <div className="flex flex-1 flex-col overflow-y-auto rounded-2xl border border-slate-200 bg-white p-6 shadow-sm">
        <ToolCardHead
          className="mb-6 flex shrink-0 items-center gap-3"
          icon={<Type size={24} className="text-indigo-600" />}
          tileClassName="rounded-xl bg-indigo-100 p-3"
          title="字母大小写转换"
          titleClassName="text-xl font-bold text-slate-800"
          subtitle="快速转换英文文本的大小写格式"
        />

        {/* Below 1,024 px the text areas are lower and the parts closer, so that at the window's start size
            the input and the result are both on screen. */}
        <div className="flex flex-1 flex-col gap-4 lg:gap-6">
          <div className="flex flex-1 flex-col">
            <div className="mb-2 flex items-center gap-3">
              <label htmlFor="text-case-input" className="text-xs font-bold text-slate-500">
                输入文本
              </label>
              {paste.busy && <BusySign className="text-indigo-600" />}
            </div>
            <TextPanel
              id="text-case-input"
              value={inputText}
              onTextChange={(text) => {
                setInputText(text);
                paste.arrived();
              }}
              onLargePaste={paste.begin}
              placeholder="在此输入或粘贴需要转换的文本..."
              className="h-24 w-full resize-none lg:h-40 rounded-xl border border-slate-200 bg-slate-50 p-4 font-mono text-sm leading-relaxed outline-none focus:ring-2 focus:ring-indigo-500"
            />
          </div>

          <div className="grid shrink-0 grid-cols-2 gap-2 md:grid-cols-3 lg:grid-cols-6">
            {caseModeButtons.map(({ mode, caption }) => (
              <button
                key={mode}
                type="button"
                onClick={() => setResultText(convertCase(inputText, mode))}
                className="rounded-lg border border-slate-200 bg-white p-3 text-sm font-medium transition-colors hover:border-indigo-400 hover:bg-indigo-50 hover:text-indigo-600"
              >
                {caption}
              </button>
            ))}
            <button
              type="button"
              onClick={clear}
              className="flex items-center justify-center gap-1 rounded-lg border border-slate-200 bg-white p-3 text-sm font-medium transition-colors hover:border-red-400 hover:bg-red-50 hover:text-red-600"
            >
              <RotateCcw size={14} />
              {' 清空'}
            </button>
          </div>

          <div className="flex flex-1 flex-col">
            <div className="mb-2 flex items-center justify-between">
              <span className="flex items-center gap-1 text-xs font-bold text-slate-500">
                <ArrowDown size={14} />
                {' 转换结果'}
              </span>
              <CopyButton
                copied={copied}
                onCopy={() => copy(resultText)}
                disabled={resultText === ''}
                iconSize={12}
                label="复制结果"
                className="flex items-center gap-1 rounded-md bg-indigo-100 px-3 py-1 text-xs font-medium text-indigo-700 transition-colors hover:bg-indigo-200 disabled:cursor-not-allowed disabled:bg-slate-100 disabled:text-slate-400"
              />
            </div>
            <TextPanel
              value={resultText}
              placeholder="转换后的结果将显示在这里..."
              className="h-24 w-full resize-none lg:h-40 rounded-xl border border-indigo-100 bg-indigo-50/30 p-4 font-mono text-sm leading-relaxed text-slate-800 outline-none"
            />
          </div>
        </div>
      </div>
    </div>
  );
}
