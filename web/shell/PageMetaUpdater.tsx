import { useEffect } from 'react';
import type { ToolDefinition } from './catalogue';
import { DASHBOARD } from './navigation';
import { SITE_NAME } from './settings';

/** Keywords of each view, by view id (comma-separated, no blanks). */
export const seoKeywords: Readonly<Record<string, string>> = {
  dashboard: '工具箱,Tollen,免费工具,图片处理,视频转换,PDF工具,站长工具,开发者工具',
  'blessing-gen': '祝福语生成器,生日祝福,新年祝福,婚礼祝福,文案生成,祝福语大全',
  'random-joke': '随机笑话,每日一笑,冷笑话,幽默段子,开心一刻,笑话大全',
  'daily-quote': '每日一言,励志语录,名人名言,鸡汤文案,心情语录,文字语录',
  'random-nickname': '随机网名,游戏名字,网名生成器,个性网名,情侣网名,中文昵称生成',
  'img-watermark': '图片加水印,图片水印制作,防盗图,平铺水印,水印工具,版权保护',
  'img-collage': '图片拼图,拼图,照片拼接,宫格拼图,长图拼接,多图合并',
  'img-crop': '图片裁剪,裁图,照片剪裁,修改图片尺寸,证件照裁剪,图片大小调整',
  'img-compress': '图片压缩,压缩图片,压缩jpg,压缩png,减小图片体积,无损压缩',
  'img-convert': '图片格式转换,jpg转png,png转jpg,webp转换,图片转bmp,格式转换',
  'id-photo': '证件照制作,证件照,一寸照片,二寸照片,证件照换底色,红底蓝底白底',
  'clipboard-tool': '剪贴板,云剪贴板,文本暂存,剪贴板记录,临时文本保存',
  'num-convert': '数字转大写,金额转大写,人民币大写,财务大写转换,大写数字对照表',
  'text-pinyin': '汉字转拼音,中文转拼音,带声调拼音,姓名转拼音,拼音翻译',
  'pinyin-to-text': '拼音查字,拼音转汉字,同音字查询,拼音输入查询',
  'text-case': '字母大小写转换,英文大小写,首字母大写,全大写,全小写',
  'word-count': '字数统计,字符统计,查字数,英文单词统计,汉字统计,行数统计',
  'password-gen': '随机密码生成,强密码生成器,安全密码,随机字符串,密码强度检测',
  'qrcode-gen': '二维码生成器,在线二维码,链接转二维码,彩色二维码,制作二维码',
  'random-num': '随机数生成器,随机数,生成随机码,抽奖数字,验证码生成',
  'lottery-tool': '随机双色球,双色球选号,双色球模拟,彩票生成器,随机号码',
};

const OVERVIEW_DESCRIPTION =
  '免费的工具箱，提供图片处理、视频转换、PDF工具、AI智能助手等实用小工具。本地处理，安全无忧。';

/** Title, description and keywords of the view `viewId`. */
export function pageMeta(
  viewId: string,
  tools: readonly ToolDefinition[],
): { title: string; description: string; keywords: string } {
  const tool = tools.find((entry) => entry.id === viewId);
  if (tool) {
    return {
      title: `${tool.name} - Tollen | ${SITE_NAME}`,
      description: `${tool.description} Tollen为您提供免费的${tool.name}工具，无需下载，打开即用，本地处理保护隐私。`,
      keywords: seoKeywords[tool.id] ?? seoKeywords[DASHBOARD],
    };
  }
  return {
    title: viewId === DASHBOARD ? `Tollen - 您的全能工具箱 | ${SITE_NAME}` : '页面未找到 - Tollen',
    description: OVERVIEW_DESCRIPTION,
    keywords: seoKeywords[DASHBOARD],
  };
}

function setMetaContent(name: string, content: string): void {
  let meta = document.head.querySelector<HTMLMetaElement>(`meta[name="${name}"]`);
  if (!meta) {
    meta = document.createElement('meta');
    meta.name = name;
    document.head.appendChild(meta);
  }
  meta.content = content;
}

/** Keeps the page's title and its description and keywords tags in step with the shown view; draws nothing. */
export function PageMetaUpdater({ activeToolId, tools }: { activeToolId: string; tools: readonly ToolDefinition[] }): null {
  useEffect(() => {
    const meta = pageMeta(activeToolId, tools);
    document.title = meta.title;
    setMetaContent('description', meta.description);
    setMetaContent('keywords', meta.keywords);
  }, [activeToolId, tools]);
  return null;
}
