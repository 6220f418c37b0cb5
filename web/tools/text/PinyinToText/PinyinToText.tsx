import { useState, type ReactElement } from 'react';
import { BookOpen } from '../../../shell/icons';
import { Search } from '../../../shell/icons/shared/search';
import { matchCharacters } from './PinyinToText.logic';

const NOT_FOUND = '未找到对应汉字，请尝试输入单个拼音（如: "long"）';

/** Looks up the characters of one toneless pinyin syllable as the user types it. */
export default function PinyinToText(): ReactElement {
  const [pinyinInput, setPinyinInput] = useState('');
  const [matchedCharacters, setMatchedCharacters] = useState<readonly string[]>([]);

  const changeInput = (text: string) => {
    setPinyinInput(text);
    setMatchedCharacters(matchCharacters(text));
  };

  let result: ReactElement;
  if (pinyinInput === '') {
    result = <p className="py-8 text-center text-slate-400">等待输入...</p>;
  } else if (matchedCharacters.length === 0) {
    result = <p className="py-8 text-center text-slate-400">{NOT_FOUND}</p>;
  } else {
    result = (
      <div>
        <h3 className="mb-4 text-xs font-bold uppercase text-slate-400">查询结果 ({pinyinInput})</h3>
        <div className="flex flex-wrap gap-3">
          {matchedCharacters.map((character, position) => (
            <div
              key={position}
              title={character}
              className="flex h-12 w-12 cursor-pointer items-center justify-center rounded-lg border border-slate-200 bg-white font-serif text-2xl text-slate-800 shadow-sm transition-colors hover:border-orange-400 hover:text-orange-600"
            >
              {character}
            </div>
          ))}
        </div>
      </div>
    );
  }

  return (
    <div className="mx-auto flex h-full max-w-4xl flex-col items-center justify-center p-4">
      <div className="w-full max-w-2xl space-y-6 rounded-2xl border border-slate-100 bg-white p-8 shadow-sm">
        <div className="text-center">
          <div className="mx-auto mb-4 flex h-16 w-16 items-center justify-center rounded-2xl bg-orange-100">
            <BookOpen size={32} className="text-orange-600" />
          </div>
          <h2 className="text-2xl font-bold text-slate-800">拼音查字</h2>
          <p className="mt-2 text-slate-500">输入拼音（不带声调），快速查询对应汉字</p>
        </div>

        <div className="relative">
          <Search size={24} className="absolute left-4 top-1/2 -translate-y-1/2 text-slate-400" />
          <input
            type="text"
            className="w-full rounded-xl border border-slate-200 bg-slate-50 py-4 pl-12 pr-4 text-lg focus:outline-none focus:ring-2 focus:ring-orange-500"
            placeholder="例如: hao, ni, zhong..."
            value={pinyinInput}
            onChange={(event) => changeInput(event.target.value)}
          />
        </div>

        <div data-testid="lookup-result" className="min-h-[200px] rounded-xl border border-slate-100 bg-slate-50 p-6">
          {result}
        </div>

        <p className="text-center text-xs text-slate-400">* 本工具仅支持常见拼音音节查询，不支持整句转换。</p>
      </div>
    </div>
  );
}
