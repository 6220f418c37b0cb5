import { useState, type ReactElement } from 'react';
import briefcaseNode from 'lucide-node:briefcase';
import coffeeNode from 'lucide-node:coffee';
import giftNode from 'lucide-node:gift';
import { useCopyFeedback } from '../../../shell/CopyFeedback';
import { createIcon, type IconView } from '../../../shell/icons/createIcon';
import { Heart, RefreshCw } from '../../../shell/icons';
import { Calendar } from '../../../shell/icons/shared/calendar';
import { CopyButton } from '../../common/CopyButton';
import { ToolCardHead } from '../../common/ToolCardHead';
import type { BlessingCategoryId } from './BlessingGenerator.content';
import { drawBlessing, INITIAL_BLESSING, INITIAL_CATEGORY } from './BlessingGenerator.logic';

interface BlessingCategory {
  id: BlessingCategoryId;
  label: string;
  icon: IconView;
}

/** The occasions in button order. */
const blessingCategories: readonly BlessingCategory[] = [
  { id: 'birthday', label: '生日祝福', icon: createIcon('gift', giftNode) },
  { id: 'newyear', label: '节日庆典', icon: Calendar },
  { id: 'wedding', label: '婚礼喜庆', icon: Heart },
  { id: 'work', label: '职场事业', icon: createIcon('briefcase', briefcaseNode) },
  { id: 'daily', label: '日常问候', icon: createIcon('coffee', coffeeNode) },
];

export default function BlessingGenerator(): ReactElement {
  const [category, setCategory] = useState<BlessingCategoryId>(INITIAL_CATEGORY);
  const [blessing, setBlessing] = useState(INITIAL_BLESSING);
  const { copied, copy, reset: resetCopied } = useCopyFeedback();

  const draw = (from: BlessingCategoryId) => {
    setCategory(from);
    setBlessing(drawBlessing(from));
    resetCopied();
  };

  return (
    <div className="mx-auto flex max-w-4xl flex-col gap-6 rounded-2xl border border-slate-200 bg-white p-6 shadow-sm md:p-8">
      <ToolCardHead
        icon={<Heart size={24} />}
        tileClassName="rounded-xl bg-rose-100 p-3 text-rose-600"
        title="祝福语生成"
        titleClassName="text-xl font-bold text-slate-800"
        subtitle="暖心文案，一键生成，传递美好心意"
      />

      {/* Five in a row only where each label fits on one line beside the sidebar (the window starts at 800 px);
          three from 640 px, so that at the start size the greeting and its buttons stand in the window too. */}
      <div className="grid grid-cols-2 gap-3 sm:grid-cols-3 lg:grid-cols-5">
        {blessingCategories.map(({ id, label, icon: Icon }) => (
          <button
            key={id}
            type="button"
            aria-pressed={id === category}
            onClick={() => draw(id)}
            className={
              id === category
                ? 'flex items-center justify-center gap-2 rounded-xl border bg-rose-50 border-rose-200 text-rose-700 shadow-sm p-3 text-sm font-medium transition-all'
                : 'flex items-center justify-center gap-2 rounded-xl border bg-white border-slate-200 text-slate-600 hover:bg-slate-50 p-3 text-sm font-medium transition-all'
            }
          >
            <Icon size={18} className="shrink-0" />
            {label}
          </button>
        ))}
      </div>

      <div className="group relative mx-auto w-full max-w-2xl">
        <div className="absolute inset-0 rotate-1 rounded-2xl bg-gradient-to-r from-rose-200 to-orange-200 opacity-50 transition-transform group-hover:rotate-2" />
        <div className="relative flex min-h-[200px] flex-col items-center justify-center gap-6 rounded-2xl border border-slate-100 bg-white p-8 text-center shadow-sm">
          <Heart size={48} className="text-rose-100" />
          <p className="text-balance font-serif text-xl leading-relaxed text-slate-700 md:text-2xl" data-testid="blessing-text">
            {/* The closing mark stays on the line of the greeting's last character. */}
            {`“ ${blessing.slice(0, -1)}`}
            <span className="whitespace-nowrap">{`${blessing.slice(-1)} ”`}</span>
          </p>
          <div className="flex flex-wrap items-center justify-center gap-3">
            <button
              type="button"
              onClick={() => draw(category)}
              className="flex items-center gap-2 rounded-full bg-rose-50 px-5 py-2 text-sm font-medium text-rose-600 transition-colors hover:bg-rose-100"
            >
              <RefreshCw size={16} />
              换一句
            </button>
            <CopyButton
              copied={copied}
              onCopy={() => copy(blessing)}
              iconSize={16}
              label="复制"
              className="flex items-center gap-2 rounded-full bg-slate-100 px-5 py-2 text-sm font-medium text-slate-600 transition-colors hover:bg-slate-200"
              copiedClassName="flex items-center gap-2 rounded-full bg-green-50 px-5 py-2 text-sm font-medium text-green-600 transition-colors"
            />
          </div>
        </div>
      </div>

      <p className="text-center text-xs text-slate-400">无论是生日祝福、节日问候还是日常关心，这里都有适合你的暖心话语。</p>
    </div>
  );
}
