import { useState, type ReactElement } from 'react';
import { useListCopyFeedback } from '../../../shell/CopyFeedback';
import { freshIds, keepUniqueRecords, useLocalHistory } from '../../../shell/LocalHistory';
import { createIcon } from '../../../shell/icons/createIcon';
import { LOTTERY_HISTORY_KEY } from '../../../shell/storageKeys';
import { RefreshCw, Ticket } from '../../../shell/icons';
import { ClearAllButton, HistoryList } from '../../common/HistoryList';
import { ToolCardHead } from '../../common/ToolCardHead';
import {
  ballLabel,
  CLEAR_ALL_QUESTION,
  copiedText,
  COUNTS,
  GAMES,
  gameOf,
  isLotteryRecord,
  LOAD_ERROR_LOG,
  makeBatch,
  timeLabel,
  type LotteryRecord,
  type LotteryType,
} from './LotteryTool.logic';

const Plus = createIcon('plus', [
  ['path', { d: 'M5 12h14', key: 'plus-horizontal' }],
  ['path', { d: 'M12 5v14', key: 'plus-vertical' }],
]);

const prepareHistory = (stored: unknown[]) => keepUniqueRecords(stored, isLotteryRecord);

/** Classes that follow the selected type (header tile, switch, generate button, drop-down focus ring). */
const ACCENT = {
  ssq: {
    tile: 'rounded-xl bg-red-100 p-3 text-red-600',
    selected: 'rounded-lg bg-white px-4 py-2 text-sm font-bold text-red-600 shadow-sm transition-all',
    generate:
      'col-span-2 flex items-center justify-center gap-2 rounded-xl bg-red-600 py-3 font-bold text-white shadow-lg shadow-red-200 transition-all hover:bg-red-700',
    select:
      'col-span-1 rounded-xl border border-slate-200 bg-slate-50 px-4 py-3 text-slate-700 outline-none focus:ring-2 focus:ring-red-500',
  },
  dlt: {
    tile: 'rounded-xl bg-orange-100 p-3 text-orange-600',
    selected: 'rounded-lg bg-white px-4 py-2 text-sm font-bold text-orange-500 shadow-sm transition-all',
    generate:
      'col-span-2 flex items-center justify-center gap-2 rounded-xl bg-orange-500 py-3 font-bold text-white shadow-lg shadow-orange-200 transition-all hover:bg-orange-600',
    select:
      'col-span-1 rounded-xl border border-slate-200 bg-slate-50 px-4 py-3 text-slate-700 outline-none focus:ring-2 focus:ring-orange-500',
  },
} as const;
const UNSELECTED_SWITCH = 'rounded-lg px-4 py-2 text-sm font-bold text-slate-500 transition-all hover:text-slate-700';
const BADGE = {
  ssq: 'rounded border border-red-100 bg-red-50 px-2 py-0.5 text-xs font-bold text-red-500',
  dlt: 'rounded border border-orange-100 bg-orange-50 px-2 py-0.5 text-xs font-bold text-orange-500',
} as const;
const MAIN_BALL =
  'flex h-8 w-8 items-center justify-center rounded-full border bg-gradient-to-br from-red-500 to-red-600 border-red-600 text-sm font-bold text-white shadow-sm';
const EXTRA_BALL =
  'flex h-8 w-8 items-center justify-center rounded-full border bg-gradient-to-br from-blue-500 to-blue-600 border-blue-600 text-sm font-bold text-white shadow-sm';

const accentOf = (type: string) => (type === 'ssq' ? ACCENT.ssq : ACCENT.dlt);

export default function LotteryTool(): ReactElement {
  const [type, setType] = useState<LotteryType>('ssq');
  const [count, setCount] = useState<number>(1);
  const history = useLocalHistory<LotteryRecord>({
    storageKey: LOTTERY_HISTORY_KEY,
    loadErrorLog: LOAD_ERROR_LOG,
    clearQuestion: CLEAR_ALL_QUESTION,
    prepare: prepareHistory,
  });
  const { copiedKey, copy } = useListCopyFeedback<number>();
  const accent = accentOf(type);

  const generate = () => {
    const ids = freshIds(history.records, count, Date.now());
    history.add(...makeBatch(type, ids, Date.now, Math.random));
  };

  return (
    <div className="mx-auto max-w-4xl">
      <div className="rounded-2xl border border-slate-100 bg-white p-6 shadow-sm">
        <div className="mb-6 flex flex-col gap-4 md:flex-row md:items-center md:justify-between">
          <ToolCardHead
            icon={<Ticket size={24} />}
            tileClassName={accent.tile}
            title="随机彩票"
            titleClassName="text-xl font-bold text-slate-800"
            subtitle={GAMES[type].subtitle}
          />
          <div className="flex self-start rounded-xl bg-slate-100 p-1 md:self-auto">
            {(['ssq', 'dlt'] as const).map((choice) => (
              <button
                key={choice}
                type="button"
                onClick={() => setType(choice)}
                className={choice === type ? accentOf(choice).selected : UNSELECTED_SWITCH}
              >
                {GAMES[choice].label}
              </button>
            ))}
          </div>
        </div>

        <div className="mb-6 grid grid-cols-3 gap-4">
          <select
            aria-label="生成注数"
            value={count}
            onChange={(event) => setCount(Number(event.target.value))}
            className={accent.select}
          >
            {COUNTS.map((option) => (
              <option key={option} value={option}>
                生成 {option} 注
              </option>
            ))}
          </select>
          <button type="button" onClick={generate} className={accent.generate}>
            <RefreshCw size={18} />
            <span className="hidden sm:inline">立即随机</span>
            <span className="sm:hidden">生成</span>
          </button>
        </div>

        <div className="min-h-[400px] rounded-xl border border-slate-100 bg-slate-50 p-4">
          <div className="mb-4 flex items-center justify-between">
            <h3 className="font-bold text-slate-700">生成记录 ({history.records.length})</h3>
            {history.records.length > 0 && (
              <ClearAllButton
                onClear={() => void history.clearAll()}
                label=" 清空"
                className="flex items-center gap-1 text-xs text-slate-400 transition-colors hover:text-red-500"
              />
            )}
          </div>
          <HistoryList
            records={history.records}
            copiedId={copiedKey}
            onCopy={(record) => copy(copiedText(record), record.id)}
            onDelete={history.remove}
            entryClassName="flex flex-col gap-3 rounded-xl border border-slate-100 bg-white p-3 shadow-sm sm:flex-row sm:items-center sm:justify-between lg:p-4"
            actionsClassName="flex gap-2 self-end sm:self-auto"
            copyClassName="rounded-lg bg-slate-100 p-2 text-slate-400 hover:bg-slate-200 hover:text-slate-600"
            copiedClassName="rounded-lg bg-green-100 p-2 text-green-600"
            deleteClassName="rounded-lg bg-slate-100 p-2 text-slate-400 hover:bg-red-50 hover:text-red-500"
            emptyIcon={<Ticket size={48} className="mb-2 opacity-20" />}
            emptyText="选择类型并生成号码"
            emptyClassName="flex h-72 flex-col items-center justify-center text-slate-300"
            renderEntry={(record, actions) => (
              <>
                <div>
                  <div className="mb-2 flex items-center gap-2">
                    <span className={record.type === 'ssq' ? BADGE.ssq : BADGE.dlt}>{gameOf(record.type).label}</span>
                    <span className="text-xs text-slate-400">{timeLabel(record.timestamp)}</span>
                  </div>
                  {/* A ticket's seven balls fit on one line beside its buttons at the window's start size with
                      the narrower gaps and padding below 1,024 px; where they do not, the plus and the extra
                      balls move to the next line together, never an extra ball alone. */}
                  <div className="flex flex-wrap items-center gap-1 lg:gap-1.5">
                    {record.primary.map((value, index) => (
                      <span key={`main-${index}`} className={MAIN_BALL}>
                        {ballLabel(value)}
                      </span>
                    ))}
                    <div className="flex items-center gap-1 lg:gap-1.5">
                      <Plus size={14} className="mx-1 text-slate-300" />
                      {record.secondary.map((value, index) => (
                        <span key={`extra-${index}`} className={EXTRA_BALL}>
                          {ballLabel(value)}
                        </span>
                      ))}
                    </div>
                  </div>
                </div>
                {actions}
              </>
            )}
          />
        </div>
      </div>
    </div>
  );
}
