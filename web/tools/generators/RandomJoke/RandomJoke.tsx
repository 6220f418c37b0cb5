import { useState, type ReactElement } from 'react';
import { useCopyFeedback } from '../../../shell/CopyFeedback';
import { RefreshCw, Smile } from '../../../shell/icons';
import { CopyButton } from '../../common/CopyButton';
import { drawNextJoke, FIRST_JOKE } from './RandomJoke.logic';

export default function RandomJoke(): ReactElement {
  const [joke, setJoke] = useState(FIRST_JOKE);
  const { copied, copy, reset: resetCopied } = useCopyFeedback();

  const drawAnother = () => {
    setJoke(drawNextJoke(joke));
    resetCopied();
  };

  return (
    <div className="mx-auto max-w-4xl">
      {/* Below 1,024 px less space around the joke, so that a joke of three lines and the buttons under it
          stand in the window at its start size. */}
      <div className="flex flex-col items-center rounded-3xl border border-slate-100 bg-white p-8 text-center shadow-sm lg:p-12">
        <div className="mb-6 flex h-20 w-20 items-center justify-center rounded-full bg-yellow-100 text-yellow-600">
          <Smile size={40} />
        </div>
        <h2 className="text-2xl font-bold text-slate-800">每日一笑</h2>
        <p className="mt-2 text-slate-500">笑一笑，十年少。开心是最好的解药。</p>

        <div className="relative my-6 w-full max-w-2xl rounded-2xl border border-slate-200 bg-slate-50 px-10 py-8 lg:my-8 lg:py-10">
          <span className="absolute left-4 top-2 select-none font-serif text-6xl leading-none text-slate-200" aria-hidden="true">
            “
          </span>
          <p className="text-xl leading-loose text-slate-700" data-testid="joke-text">
            {joke}
          </p>
          <span className="absolute bottom-0 right-4 select-none font-serif text-6xl leading-none text-slate-200" aria-hidden="true">
            ”
          </span>
        </div>

        <div className="flex flex-wrap items-center justify-center gap-4">
          <button
            type="button"
            onClick={drawAnother}
            className="flex items-center gap-2 rounded-xl bg-yellow-400 px-6 py-3 font-bold text-white shadow-lg shadow-yellow-200 transition-colors hover:bg-yellow-500"
          >
            <RefreshCw size={20} />
            再来一个
          </button>
          <CopyButton
            copied={copied}
            onCopy={() => copy(joke)}
            iconSize={20}
            label="复制"
            className="flex items-center gap-2 rounded-xl border border-slate-200 bg-white px-6 py-3 font-medium text-slate-500 transition-colors hover:bg-slate-50"
            copiedClassName="flex items-center gap-2 rounded-xl border border-green-100 bg-green-50 px-6 py-3 font-medium text-green-600 transition-colors"
          />
        </div>
      </div>
    </div>
  );
}
