import { useState, type ReactElement } from 'react';
import { useCopyFeedback } from '../../../shell/CopyFeedback';
import { Check, Key, RefreshCw, ShieldCheck } from '../../../shell/icons';
import { CopyButton } from '../../common/CopyButton';
import { ToolCardHead } from '../../common/ToolCardHead';
import {
  DEFAULT_LENGTH,
  DEFAULT_SETS,
  freshPassword,
  MAX_LENGTH,
  MIN_LENGTH,
  STRENGTH_BADGES,
  type CharacterSets,
} from './PasswordGenerator.logic';

const SWITCHES: { key: keyof CharacterSets; caption: string }[] = [
  { key: 'includeUppercase', caption: '大写字母 (A-Z)' },
  { key: 'includeLowercase', caption: '小写字母 (a-z)' },
  { key: 'includeDigits', caption: '数字 (0-9)' },
  { key: 'includeSymbols', caption: '特殊符号 (@#$)' },
];

export default function PasswordGenerator(): ReactElement {
  const [passwordLength, setPasswordLength] = useState(DEFAULT_LENGTH);
  const [sets, setSets] = useState<CharacterSets>(DEFAULT_SETS);
  // A password with the defaults as soon as the view shows. Each new password is made in the event that
  // asks for it, so it shows in the same render as the length or switch that changed: made in an effect
  // after the render, quick clicks would queue render upon render until React gives up.
  const [{ password, strength }, setShown] = useState(() => freshPassword(DEFAULT_LENGTH, DEFAULT_SETS, 'medium'));
  const { copied, copy } = useCopyFeedback();

  const generatePassword = (length: number, chosen: CharacterSets) => setShown(freshPassword(length, chosen, strength));
  const changeLength = (length: number) => {
    setPasswordLength(length);
    generatePassword(length, sets);
  };
  const toggle = (key: keyof CharacterSets) => {
    const chosen = { ...sets, [key]: !sets[key] };
    setSets(chosen);
    generatePassword(passwordLength, chosen);
  };

  const copyPassword = () => {
    if (password !== '') copy(password);
  };

  const badge = STRENGTH_BADGES[strength];

  return (
    <div className="mx-auto max-w-4xl">
      <div className="rounded-2xl border border-slate-100 bg-white p-6 shadow-sm md:p-8">
        <ToolCardHead
          icon={<Key size={24} />}
          tileClassName="rounded-xl bg-indigo-100 p-3 text-indigo-600"
          title="随机密码生成器"
          titleClassName="text-2xl font-bold text-slate-800"
          subtitle="创建高强度、安全的随机密码"
          subtitleClassName="text-slate-500"
          className="mb-8 flex items-center gap-3"
        />

        <div className="relative mb-8">
          <div className="flex items-center gap-4 rounded-xl border-2 border-slate-100 bg-slate-50 p-6">
            <div
              data-testid="password"
              className="min-h-[2rem] flex-1 break-all font-mono text-2xl tracking-wider text-slate-800 md:text-3xl"
            >
              {password}
            </div>
            <div className="flex shrink-0 gap-2">
              <button
                type="button"
                title="重新生成"
                onClick={() => generatePassword(passwordLength, sets)}
                className="rounded-lg p-3 text-slate-500 transition-colors hover:bg-white hover:text-indigo-600 hover:shadow-sm"
              >
                <RefreshCw size={20} />
              </button>
              <CopyButton
                copied={copied}
                onCopy={copyPassword}
                iconSize={20}
                label="复制"
                className="flex items-center gap-2 rounded-lg bg-indigo-600 px-4 py-3 font-medium text-white shadow-md shadow-indigo-200 transition-all hover:bg-indigo-700"
                copiedClassName="flex items-center gap-2 rounded-lg bg-green-100 px-4 py-3 font-medium text-green-700 transition-all"
              />
            </div>
          </div>
          <div className="absolute -bottom-3 left-6 flex items-center gap-2 rounded-full border border-slate-100 bg-white px-3 py-1 text-xs font-medium shadow-sm">
            <span className={badge.dotClass} />
            <span className="text-slate-600">强度: {badge.label}</span>
          </div>
        </div>

        {/* Side by side from 768 px, so that both stand beside the password at the window's start size; the
            switches stand in one column there until 1,024 px, where two columns fit their captions. */}
        <div className="grid gap-6 md:grid-cols-2">
          <div className="rounded-xl border border-slate-100 p-5">
            <div className="mb-4 flex items-center justify-between">
              <label htmlFor="password-length" className="font-medium text-slate-700">
                密码长度
              </label>
              <span className="text-2xl font-bold text-indigo-600">{passwordLength}</span>
            </div>
            <input
              id="password-length"
              type="range"
              min={MIN_LENGTH}
              max={MAX_LENGTH}
              step={1}
              value={passwordLength}
              onChange={(event) => changeLength(Number(event.target.value))}
              className="h-2 w-full cursor-pointer appearance-none rounded-lg bg-slate-200 accent-indigo-600"
            />
            <div className="mt-2 flex justify-between text-xs text-slate-400">
              <span>4</span>
              <span>32</span>
              <span>64</span>
            </div>
          </div>

          <div className="rounded-xl border border-slate-100 p-5">
            <p className="mb-4 font-medium text-slate-700">字符选项</p>
            <div className="grid grid-cols-2 gap-3 md:grid-cols-1 lg:grid-cols-2">
              {SWITCHES.map(({ key, caption }) => (
                <label key={key} className="flex cursor-pointer select-none items-center gap-2">
                  <input
                    type="checkbox"
                    checked={sets[key]}
                    onChange={() => toggle(key)}
                    className="sr-only"
                  />
                  <span
                    aria-hidden="true"
                    className={
                      sets[key]
                        ? 'flex h-5 w-5 items-center justify-center rounded border bg-indigo-600 border-indigo-600 text-white transition-colors'
                        : 'flex h-5 w-5 items-center justify-center rounded border bg-white border-slate-300 transition-colors'
                    }
                  >
                    {sets[key] && <Check size={14} />}
                  </span>
                  <span className="text-sm text-slate-600">{caption}</span>
                </label>
              ))}
            </div>
          </div>
        </div>

        <div className="mt-6 flex items-start gap-2 rounded-lg bg-blue-50 p-4 text-xs text-blue-700">
          <ShieldCheck size={14} className="mt-0.5 shrink-0 text-blue-500" />
          <p>安全提示：密码仅在您的浏览器本地生成，不会通过网络传输。我们建议您使用密码管理器来保存生成的复杂密码。</p>
        </div>
      </div>
    </div>
  );
}
