import { useState, type ReactElement } from 'react';
import { useCopyFeedback } from '../../../shell/CopyFeedback';
import { CopyButton } from '../../common/CopyButton';
import {
  amountResultFor,
  chartNumberLabel,
  digitChart,
  numberFieldReport,
  unitChart,
  type ChartRow,
} from './NumberConverter.logic';

function ChartSection({ title, rows }: { title: string; rows: readonly ChartRow[] }): ReactElement {
  return (
    <section>
      <h4 className="mb-2 text-xs font-bold text-slate-400">{title}</h4>
      <div className="grid grid-cols-2 gap-2">
        {rows.map((row) => (
          <div
            key={row.num}
            className="flex items-center justify-between rounded border border-slate-200 bg-slate-50 p-2 text-sm"
          >
            <span className="font-mono text-slate-400">{chartNumberLabel(row.num)}</span>
            <span className="font-bold text-slate-700">{row.cn}</span>
          </div>
        ))}
      </div>
    </section>
  );
}

export default function NumberConverter(): ReactElement {
  // The field holds what the user typed; `amountInput` is what it reports, "" until that is a whole number.
  const [fieldText, setFieldText] = useState('');
  const amountInput = numberFieldReport(fieldText);
  const amountResult = amountResultFor(amountInput);
  const { copied, copy } = useCopyFeedback();

  return (
    <div className="mx-auto flex h-full max-w-4xl flex-col gap-6 p-4 lg:flex-row">
      <div className="flex-1 rounded-xl border border-slate-200 bg-white p-6 shadow-sm">
        <h2 className="mb-6 text-xl font-semibold text-slate-800">数字/金额转大写</h2>
        <label className="block">
          <span className="mb-2 block text-sm text-slate-500">输入金额/数字</span>
          <input
            type="text"
            inputMode="decimal"
            value={fieldText}
            onChange={(event) => setFieldText(event.target.value)}
            placeholder="例如: 1234.56"
            className="w-full rounded-lg border border-slate-200 p-4 text-lg outline-none focus:border-transparent focus:ring-2 focus:ring-emerald-500"
          />
        </label>
        <div className="mt-6">
          <span className="mb-2 block text-sm text-slate-500">转换结果</span>
          <div
            data-testid="amount-result"
            className="relative flex min-h-[120px] w-full items-center rounded-lg border border-emerald-100 bg-emerald-50 p-6"
          >
            <p className="break-all text-2xl font-bold leading-relaxed text-emerald-700">
              {amountResult === '' ? '等待输入...' : amountResult}
            </p>
            {amountResult !== '' && (
              <CopyButton
                copied={copied}
                onCopy={() => copy(amountResult)}
                title="复制结果"
                iconSize={20}
                className="absolute right-2 top-1 rounded-full p-2 text-emerald-600 transition-colors hover:bg-emerald-100"
              />
            )}
          </div>
        </div>
      </div>
      <div className="w-full overflow-y-auto rounded-xl border border-slate-200 bg-white p-6 shadow-sm lg:w-64">
        <h3 className="text-base font-semibold text-slate-800">大写对照表</h3>
        <div className="mt-4 space-y-4">
          <ChartSection title="基础数字 (0-10)" rows={digitChart} />
          <ChartSection title="单位" rows={unitChart} />
        </div>
      </div>
    </div>
  );
}
