import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { categoryOrder, groupTools, ToolCategory, toolCatalogue, toolViews } from './catalogue';

const expected: [id: string, name: string, description: string, icon: string, category: ToolCategory, color: string][] = [
  ['blessing-gen', '祝福语', '一键生成生日、节日、婚礼等暖心祝福语。', 'heart', ToolCategory.AI, 'text-rose-500'],
  ['random-joke', '每日笑话', '随机生成幽默笑话，让生活多一点快乐。', 'smile', ToolCategory.AI, 'text-yellow-500'],
  ['daily-quote', '每日一言', '精选励志、文艺金句，每天给自己一点正能量。', 'quote', ToolCategory.AI, 'text-sky-500'],
  ['random-nickname', '随机网名', '自动生成个性、有趣的随机中文网名。', 'smile', ToolCategory.AI, 'text-pink-500'],
  ['img-watermark', '图片水印', '图片文字水印工具，支持平铺、自定义颜色及位置调节。', 'stamp', ToolCategory.IMAGE, 'text-blue-500'],
  ['img-collage', '图片拼图', '支持宫格、横向、纵向等多种布局拼接多张图片。', 'layout-grid', ToolCategory.IMAGE, 'text-indigo-500'],
  ['img-crop', '图片裁剪', '自由裁剪图片尺寸，支持拖拽选框和调整大小。', 'crop', ToolCategory.IMAGE, 'text-indigo-600'],
  ['img-compress', '图片压缩', '在不降低清晰度的情况下减小图片体积。', 'minimize-2', ToolCategory.IMAGE, 'text-blue-500'],
  ['img-convert', '格式转换', '支持 JPG, PNG, WEBP, BMP 等格式互转。', 'refresh-cw', ToolCategory.IMAGE, 'text-blue-500'],
  ['id-photo', '证件照', '制作标准一寸、二寸证件照，支持亮度、对比度。', 'camera', ToolCategory.IMAGE, 'text-blue-600'],
  ['clipboard-tool', '剪贴板', '保存剪贴板文本，支持本地持久化存储，方便临时记录。', 'clipboard', ToolCategory.TEXT, 'text-indigo-500'],
  ['num-convert', '数字大写', '人民币金额数字转大写中文，附带大写对照表。', 'file-digit', ToolCategory.TEXT, 'text-emerald-500'],
  ['text-pinyin', '文字拼音', '汉字转拼音工具，支持声调、多音字处理。', 'languages', ToolCategory.TEXT, 'text-emerald-600'],
  ['pinyin-to-text', '拼音查字', '输入拼音快速查询对应的汉字列表。', 'book-open', ToolCategory.TEXT, 'text-orange-600'],
  ['text-case', '字母大小写', '英文字母大小写转换，支持首字母大写等。', 'type', ToolCategory.TEXT, 'text-indigo-600'],
  ['word-count', '统计字符数', '实时统计文本中的字符数、单词数、行数及汉字数量。', 'text-align-start', ToolCategory.TEXT, 'text-blue-500'],
  ['password-gen', '密码生成', '生成高强度、安全的随机密码。', 'key', ToolCategory.UTILS, 'text-indigo-500'],
  ['qrcode-gen', '二维码生成', '将文本或链接生成二维码，支持颜色自定义。', 'qr-code', ToolCategory.UTILS, 'text-slate-700'],
  ['random-num', '随机数生成', '自定义范围随机数，或生成指定位数的随机码。', 'dices', ToolCategory.UTILS, 'text-indigo-600'],
  ['lottery-tool', '随机彩票', '随机生成双色球、大乐透号码，支持历史记录。', 'ticket', ToolCategory.UTILS, 'text-red-500'],
];

describe('toolCatalogue', () => {
  it('holds the twenty tools in display order with their fields', () => {
    const actual = toolCatalogue.map((tool) => {
      const { container } = render(<tool.icon />);
      const iconClass = container.querySelector('svg')!.getAttribute('class')!.split(' ').at(-1)!;
      return [tool.id, tool.name, tool.description, iconClass.replace(/^lucide-/, ''), tool.category, tool.color];
    });
    expect(actual).toEqual(expected);
  });

  it('has unique ids and one view per tool', () => {
    expect(new Set(toolCatalogue.map((tool) => tool.id)).size).toBe(20);
    expect(new Set(toolCatalogue.map((tool) => tool.component)).size).toBe(20);
  });

  it('takes every view from the folder table, which lists each tool once in display order', () => {
    expect(Object.keys(toolViews)).toEqual(toolCatalogue.map((tool) => tool.id));
  });

  it('labels the groups in Chinese and shows four of them in order', () => {
    expect(Object.entries(ToolCategory)).toEqual([
      ['IMAGE', '图片处理'],
      ['VIDEO', '视频处理'],
      ['PDF', 'PDF工具'],
      ['TEXT', '文字工具'],
      ['UTILS', '实用工具'],
      ['AI', '智能助手'],
    ]);
    expect(categoryOrder).toEqual(['智能助手', '图片处理', '文字工具', '实用工具']);
    expect(groupTools(toolCatalogue).map((group) => [group.category, group.tools.length])).toEqual([
      ['智能助手', 4],
      ['图片处理', 6],
      ['文字工具', 6],
      ['实用工具', 4],
    ]);
  });

  it('never shows a group outside the display order', () => {
    const stray = { ...toolCatalogue[0], id: 'video-x', category: ToolCategory.VIDEO };
    const groups = groupTools([...toolCatalogue, stray]);
    expect(groups.flatMap((group) => group.tools).map((tool) => tool.id)).not.toContain('video-x');
  });
});
