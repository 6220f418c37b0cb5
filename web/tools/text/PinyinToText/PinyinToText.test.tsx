import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { installFakeClipboard } from '../../../testing/clipboard';
import PinyinToText from './PinyinToText';

const NOT_FOUND = '未找到对应汉字，请尝试输入单个拼音（如: "long"）';

const field = () => screen.getByPlaceholderText('例如: hao, ni, zhong...') as HTMLInputElement;
const type = (text: string) => fireEvent.change(field(), { target: { value: text } });
const tiles = () => screen.queryAllByTitle(/^[\u4e00-\u9fa5]$/);
const tileText = () => tiles().map((tile) => tile.textContent).join('');
const heading = () => screen.queryByText(/^查询结果 \(/);

describe('PinyinToText', () => {
  it('opens waiting with an empty field that does not take the focus', () => {
    render(<PinyinToText />);
    expect(field().value).toBe('');
    expect(field()).not.toHaveFocus();
    expect(field()).not.toHaveAttribute('maxlength');
    expect(screen.getByText('等待输入...')).toBeInTheDocument();
    expect(screen.getByText('输入拼音（不带声调），快速查询对应汉字')).toBeInTheDocument();
    expect(screen.getByText('* 本工具仅支持常见拼音音节查询，不支持整句转换。')).toBeInTheDocument();
    expect(tiles()).toHaveLength(0);
  });

  it.each([
    ['long', '查询结果 (long)', '龙隆笼弄聋胧'],
    ['LONG', '查询结果 (LONG)', '龙隆笼弄聋胧'],
    ['long2', '查询结果 (long2)', '龙隆笼弄聋胧'],
    [' hao ', '查询结果 ( hao )', '好号毫豪耗浩'],
    ["xi'an", "查询结果 (xi'an)", '先现线限显险献鲜县宪陷闲贤仙纤嫌咸羡弦衔掀'],
    ['nv', '查询结果 (nv)', '女'],
    ['l\u00fce', '查询结果 (l\u00fce)', '了乐勒'],
    ['\u212aa', '查询结果 (\u212aa)', '卡咖咯'],
  ])('shows the tiles of %j under a heading with the text as typed', (text, headingText, characters) => {
    render(<PinyinToText />);
    type(text);
    expect(heading()).toHaveTextContent(headingText, { normalizeWhitespace: false });
    expect(heading()).toHaveClass('uppercase');
    expect(tileText()).toBe(characters);
  });

  it.each(['ni hao', 'l\u00fc', 'zh', '123', '   ', '\uff4c\uff4f\uff4e\uff47', 'constructor'])(
    'shows the not-found message for %j',
    (text) => {
      render(<PinyinToText />);
      type(text);
      expect(screen.getByText(NOT_FOUND)).toBeInTheDocument();
      expect(heading()).toBeNull();
      expect(tiles()).toHaveLength(0);
    },
  );

  it('shows a repeated character as two tiles and returns to waiting when the field is emptied', () => {
    render(<PinyinToText />);
    type('ta');
    expect(tileText()).toBe('他她它踏塔塌拓踏');
    type('yi');
    expect(tiles()).toHaveLength(39);
    type('');
    expect(screen.getByText('等待输入...')).toBeInTheDocument();
    expect(tiles()).toHaveLength(0);
  });

  it('does nothing when a tile is clicked', () => {
    const clipboard = installFakeClipboard();
    render(<PinyinToText />);
    type('hao');
    const before = document.body.innerHTML;
    fireEvent.click(tiles()[0]);
    expect(document.body.innerHTML).toBe(before);
    expect(clipboard.writeText).not.toHaveBeenCalled();
  });
});
