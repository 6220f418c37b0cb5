import { useEffect, useState, type ReactElement } from 'react';
import { useListCopyFeedback } from '../../../shell/CopyFeedback';
import { Check, RefreshCw, Smile } from '../../../shell/icons';
import { CopyButton } from '../../common/CopyButton';
import { ToolCardHead } from '../../common/ToolCardHead';
import { Hash } from '../../../shell/icons/shared/hash';
import {
  INITIAL_NICKNAME_COUNT,
  makeNicknameBatch,
  NICKNAME_COUNTS,
  type NicknameCount,
} from './RandomNickname.logic';

export default function RandomNickname(): ReactElement {
  const [names, setNames] = useState<string[]>([]);
  const [count, setCount] = useState<NicknameCount>(INITIAL_NICKNAME_COUNT);
  const [withNumber, setWithNumber] = useState(false);
  const { copiedKey: copiedPosition, copy } = useListCopyFeedback<number>();

  const makeBatch = () => setNames(makeNicknameBatch(count, withNumber));

  // The first batch comes right after the first frame, with the initial count and switch.
  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the view is first drawn with no names and makes its first batch right after
    setNames(makeNicknameBatch(INITIAL_NICKNAME_COUNT, false));
  }, []);

  return (
    <div className="mx-auto max-w-4xl rounded-3xl border border-slate-100 bg-white p-6 shadow-sm lg:p-8">
      <div className="mb-4 flex flex-wrap items-center justify-between gap-4 lg:mb-6">
        <ToolCardHead
          icon={<Smile size={24} />}
          tileClassName="bg-pink-100 text-pink-600 rounded-xl p-3"
          title="随机网名生成"
          titleClassName="text-xl font-bold text-slate-800"
          subtitle="还在为起名烦恼吗？"
        />
        <button
          type="button"
          onClick={makeBatch}
          className="flex items-center gap-2 rounded-xl bg-pink-600 px-5 py-2.5 font-bold text-white shadow-lg shadow-pink-200 transition-colors hover:bg-pink-700"
        >
          <RefreshCw size={18} />
          换一批
        </button>
      </div>

      <div className="mb-4 flex flex-wrap items-center gap-6 rounded-xl border border-slate-200 bg-slate-50 p-3 lg:mb-6 lg:p-4">
        <label className="flex items-center gap-2 text-sm text-slate-600">
          生成数量:
          <select
            value={count}
            onChange={(event) => setCount(Number(event.target.value) as NicknameCount)}
            className="rounded-lg border border-slate-200 bg-white px-3 py-1.5 text-sm outline-none focus:ring-2 focus:ring-pink-500"
          >
            {NICKNAME_COUNTS.map((value) => (
              <option key={value} value={value}>
                {`${value}个`}
              </option>
            ))}
          </select>
        </label>
        <label className="flex cursor-pointer select-none items-center gap-2 text-sm text-slate-600">
          <input
            type="checkbox"
            checked={withNumber}
            onChange={(event) => setWithNumber(event.target.checked)}
            className="hidden"
          />
          <span
            className={
              withNumber
                ? 'flex h-5 w-5 items-center justify-center rounded border bg-pink-600 border-pink-600 text-white transition-colors'
                : 'flex h-5 w-5 items-center justify-center rounded border bg-white border-slate-300 transition-colors'
            }
          >
            {withNumber && <Check size={14} />}
          </span>
          <Hash size={14} />
          {' 追加数字后缀'}
        </label>
      </div>

      {/* Three columns only where a name and its button fit beside the sidebar (the window starts at 800 px).
          Below 1,024 px the card, its bars and the tiles keep less space around them, so that a batch of
          ten stands in the window at its start size. */}
      <ul className="grid grid-cols-1 gap-3 sm:grid-cols-2 lg:grid-cols-3">
        {names.map((name, position) => (
          <li
            key={position}
            className="group flex items-center justify-between gap-2 rounded-xl border border-slate-100 bg-white px-4 py-2 transition-all hover:border-pink-200 hover:shadow-md lg:p-4"
          >
            <span className="min-w-0 font-medium text-slate-700">{name}</span>
            <CopyButton
              copied={copiedPosition === position}
              onCopy={() => copy(name, position)}
              iconSize={18}
              className="shrink-0 rounded-lg p-2 transition-colors bg-slate-50 text-slate-400 group-hover:bg-pink-50 group-hover:text-pink-600"
              copiedClassName="shrink-0 rounded-lg p-2 transition-colors bg-green-100 text-green-600"
            />
          </li>
        ))}
      </ul>
    </div>
  );
}
