import { useState, type ReactElement } from 'react';
import settingsNode from 'lucide-node:settings';
import { useListCopyFeedback } from '../../../shell/CopyFeedback';
import { freshIds, keepUniqueRecords, useLocalHistory } from '../../../shell/LocalHistory';
import { createIcon } from '../../../shell/icons/createIcon';
import { RANDOM_NUMBER_HISTORY_KEY } from '../../../shell/storageKeys';
import { Dices, RefreshCw } from '../../../shell/icons';
import { Hash } from '../../../shell/icons/shared/hash';
import { ClearAllButton, HistoryList } from '../../common/HistoryList';
import { ToolCardHead } from '../../common/ToolCardHead';
import {
  CLEAR_ALL_QUESTION,
  copyText,
  digitRefusal,
  drawCodes,
  drawRange,
  headerLabel,
  isRandomNumberRecord,
  LOAD_ERROR_LOG,
  MAX_COUNT,
  MAX_DIGIT_LENGTH,
  MAX_GROUP_COUNT,
  rangeRefusal,
  readAtLeastOne,
  readNumberField,
  tidiedFieldText,
  type NumberMode,
  type RandomNumberRecord,
} from './RandomNumberGenerator.logic';

const Settings = createIcon('settings', settingsNode);

const prepareHistory = (stored: unknown[]) => keepUniqueRecords(stored, isRandomNumberRecord);

/**
 * A number field's state: the text it shows, exactly as typed, and the value read from that text. The
 * view writes nothing back while the user types (a field that read "-" as 0 and showed it would turn a
 * typed "-5" into "05"); the text is tidied only when the field loses focus.
 */
interface NumberFieldState {
  text: string;
  value: number;
  setText: (text: string) => void;
  tidy: () => void;
}

function useNumberField(initial: number, read: (text: string) => number): NumberFieldState {
  const [text, setText] = useState(String(initial));
  return {
    text,
    value: read(text),
    setText,
    tidy: () => setText((current) => tidiedFieldText(current, read(current))),
  };
}

function NumberField(props: { label: string; field: NumberFieldState; children?: ReactElement }): ReactElement {
  const { field } = props;
  return (
    <div>
      <label className="block">
        <span className="mb-1 block text-xs font-medium text-slate-500">{props.label}</span>
        <input
          type="number"
          value={field.text}
          onChange={(event) => field.setText(event.target.value)}
          onBlur={field.tidy}
          className="w-full rounded-lg border border-slate-200 bg-white px-3 py-2 text-sm outline-none focus:ring-2 focus:ring-indigo-500"
        />
      </label>
      {props.children}
    </div>
  );
}

export default function RandomNumberGenerator(): ReactElement {
  const [mode, setMode] = useState<NumberMode>('range');
  const minimumField = useNumberField(1, readNumberField);
  const maximumField = useNumberField(100, readNumberField);
  const countField = useNumberField(1, readAtLeastOne);
  const [unique, setUnique] = useState(false);
  const [sorted, setSorted] = useState(false);
  const digitLengthField = useNumberField(6, readAtLeastOne);
  const groupCountField = useNumberField(1, readAtLeastOne);
  const history = useLocalHistory<RandomNumberRecord>({
    storageKey: RANDOM_NUMBER_HISTORY_KEY,
    loadErrorLog: LOAD_ERROR_LOG,
    clearQuestion: CLEAR_ALL_QUESTION,
    prepare: prepareHistory,
  });
  const { copiedKey, copy } = useListCopyFeedback<number>();

  const rangeSettings = {
    minimum: minimumField.value,
    maximum: maximumField.value,
    count: countField.value,
    unique,
    sorted,
  };
  const digitSettings = { digitLength: digitLengthField.value, groupCount: groupCountField.value };
  const refusal = mode === 'range' ? rangeRefusal(rangeSettings) : digitRefusal(digitSettings);

  const generate = () => {
    if (refusal !== null) return;
    const values = mode === 'range' ? drawRange(rangeSettings, Math.random) : drawCodes(digitSettings, Math.random);
    const [id] = freshIds(history.records, 1, Date.now());
    history.add({ id, timestamp: Date.now(), values, mode });
  };

  return (
    <div className="mx-auto max-w-5xl">
      {/* Side by side only from 1,024 px: at the window's start size the history pane beside the settings
          would be too narrow for its buttons. There, from 768 px, the settings lay out in two columns (the
          mode's fields beside the title, the mode switch and the button) above the history, so that the
          fields, the button and the newest record all stand in the window. */}
      <div className="overflow-hidden rounded-2xl border border-slate-100 bg-white shadow-sm lg:flex">
        <div className="border-b border-slate-100 p-6 md:grid md:grid-cols-2 md:gap-x-4 md:p-4 lg:block lg:p-6 lg:w-80 lg:shrink-0 lg:border-b-0 lg:border-r">
          <ToolCardHead
            icon={<Dices size={24} />}
            tileClassName="rounded-xl bg-indigo-100 p-2 text-indigo-600"
            title="随机数生成"
            subtitle="生成指定范围的随机数或固定位数的随机码"
            // Balanced where it wraps (beside the settings at 1,280 px), so that no character stands alone.
            subtitleClassName="text-balance text-xs text-slate-500"
            className="mb-6 flex items-center gap-3 md:col-start-1 md:mb-4 lg:mb-6"
          />

          <div className="mb-4 grid grid-cols-2 gap-1 rounded-lg bg-slate-100 p-1 md:col-start-1 md:self-start lg:self-auto">
            <button
              type="button"
              onClick={() => setMode('range')}
              className={
                mode === 'range'
                  ? 'whitespace-nowrap rounded-md bg-white py-2 text-xs font-medium text-indigo-600 shadow-sm'
                  : 'whitespace-nowrap rounded-md py-2 text-xs font-medium text-slate-500 hover:text-slate-700'
              }
            >
              数字范围 (1-100)
            </button>
            <button
              type="button"
              onClick={() => setMode('digit')}
              className={
                mode === 'digit'
                  ? 'whitespace-nowrap rounded-md bg-white py-2 text-xs font-medium text-indigo-600 shadow-sm'
                  : 'whitespace-nowrap rounded-md py-2 text-xs font-medium text-slate-500 hover:text-slate-700'
              }
            >
              固定位数 (验证码)
            </button>
          </div>

          <div className="mb-4 space-y-4 rounded-xl bg-slate-50 p-4 md:col-start-2 md:row-span-3 md:row-start-1 md:mb-0 lg:mb-4">
            {mode === 'range' ? (
              <>
                <div className="flex items-center gap-2 text-sm font-medium text-slate-700">
                  <Settings size={16} />
                  范围设置
                </div>
                <div className="grid grid-cols-2 gap-3">
                  <NumberField label="最小值" field={minimumField} />
                  <NumberField label="最大值" field={maximumField} />
                </div>
                <NumberField label="生成数量" field={countField}>
                  <span className="mt-1 block text-[10px] text-slate-400">每次最多 {MAX_COUNT} 个</span>
                </NumberField>
                <div className="flex gap-6 whitespace-nowrap md:gap-4 lg:gap-6">
                  <label className="flex cursor-pointer items-center gap-2 text-sm text-slate-600">
                    <input
                      type="checkbox"
                      checked={unique}
                      onChange={(event) => setUnique(event.target.checked)}
                      className="h-4 w-4 rounded accent-indigo-600"
                    />
                    不重复
                  </label>
                  <label className="flex cursor-pointer items-center gap-2 text-sm text-slate-600">
                    <input
                      type="checkbox"
                      checked={sorted}
                      onChange={(event) => setSorted(event.target.checked)}
                      className="h-4 w-4 rounded accent-indigo-600"
                    />
                    结果排序
                  </label>
                </div>
              </>
            ) : (
              <>
                <div className="flex items-center gap-2 text-sm font-medium text-slate-700">
                  <Hash size={16} />
                  位数设置
                </div>
                <NumberField label="数字位数 (长度)" field={digitLengthField}>
                  <span className="mt-1 block text-[10px] text-slate-400">例如: 6位验证码, 11位手机号模拟</span>
                </NumberField>
                <NumberField label="生成组数" field={groupCountField} />
                <p className="text-[10px] text-slate-400">
                  位数最多 {MAX_DIGIT_LENGTH}，组数最多 {MAX_GROUP_COUNT}
                </p>
              </>
            )}
            {refusal !== null && (
              <p role="alert" className="text-xs font-medium text-red-500">
                {refusal}
              </p>
            )}
          </div>

          <button
            type="button"
            onClick={generate}
            disabled={refusal !== null}
            className="flex w-full items-center justify-center gap-2 rounded-xl bg-indigo-600 py-3 md:col-start-1 md:self-end font-bold text-white shadow-md shadow-indigo-200 transition-colors hover:bg-indigo-700 disabled:cursor-not-allowed disabled:opacity-50"
          >
            <RefreshCw size={20} />
            开始生成
          </button>
        </div>

        <div className="min-h-[300px] min-w-0 flex-1 bg-slate-50 p-6 md:p-4 lg:p-6">
          <div className="mb-4 flex items-center justify-between">
            <h3 className="font-bold text-slate-700">生成记录</h3>
            {history.records.length > 0 && (
              <ClearAllButton
                onClear={() => void history.clearAll()}
                label="清空全部"
                className="flex items-center gap-1 text-xs text-slate-400 transition-colors hover:text-red-500"
              />
            )}
          </div>
          <HistoryList
            records={history.records}
            copiedId={copiedKey}
            onCopy={(record) => copy(copyText(record), record.id)}
            onDelete={history.remove}
            entryClassName="rounded-xl border border-slate-100 bg-white p-4 shadow-sm"
            actionsClassName="flex gap-1"
            copyClassName="rounded-lg p-1.5 text-slate-400 transition-colors hover:bg-slate-100 hover:text-slate-600"
            copiedClassName="rounded-lg bg-green-50 p-1.5 text-green-600"
            deleteClassName="rounded-lg p-1.5 text-slate-400 transition-colors hover:bg-red-50 hover:text-red-500"
            emptyIcon={<Dices size={48} className="mb-2 opacity-20" />}
            emptyText="暂无记录"
            emptyClassName="flex h-56 flex-col items-center justify-center text-slate-300"
            renderEntry={(record, actions) => (
              <>
                <div className="mb-3 flex items-center justify-between">
                  <span className="rounded-full bg-slate-100 px-2 py-0.5 text-xs text-slate-500">
                    {headerLabel(record)}
                  </span>
                  {actions}
                </div>
                <div className="flex flex-wrap gap-2">
                  {record.values.map((value, index) => (
                    <span
                      key={index}
                      className="flex min-h-[2.5rem] min-w-[2.5rem] items-center justify-center break-all rounded-lg bg-indigo-50 px-3 text-lg font-bold text-indigo-600"
                    >
                      {value}
                    </span>
                  ))}
                </div>
              </>
            )}
          />
        </div>
      </div>
    </div>
  );
}
