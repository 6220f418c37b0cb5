import type { ComponentType } from 'react';
import type { IconView } from './icons/createIcon';
import {
  BookOpen, Camera, Clipboard, Crop, Dices, FileDigit, Heart, Key, Languages, LayoutGrid,
  Minimize2, QrCode, Quote, RefreshCw, Smile, Stamp, TextAlignStart, Ticket, Type,
} from './icons';
import { loadableView, type LoadableView } from './LoadingFallback';

/** The tool groups; each value is the Chinese label the user sees and the key of its stored fold state. */
export enum ToolCategory {
  IMAGE = '图片处理',
  /**
   * Unused: no tool belongs here, so `categoryOrder` leaves it out and it is never shown. Kept in the set of
   * groups so that its label stays reserved for tools of its kind.
   */
  VIDEO = '视频处理',
  /** Unused, and kept, like `VIDEO`. */
  PDF = 'PDF工具',
  TEXT = '文字工具',
  UTILS = '实用工具',
  AI = '智能助手',
}

/** The groups shown, in display order; groups outside this list are never shown. */
export const categoryOrder: readonly ToolCategory[] = [
  ToolCategory.AI,
  ToolCategory.IMAGE,
  ToolCategory.TEXT,
  ToolCategory.UTILS,
];

export interface ToolDefinition {
  /** Kebab-case route id: the value of the `tool` query parameter while the tool is shown. */
  id: string;
  name: string;
  description: string;
  icon: IconView;
  category: ToolCategory;
  /** Text-colour class applied to the tool's icon wherever it is drawn. */
  color: string;
  /**
   * The tool's view: its module is fetched in idle time after the first view is drawn (at once when the
   * tool is chosen sooner, or on first display behind `LoadingFallback` when the address names it) and
   * kept loaded.
   */
  component: LoadableView;
}

/**
 * Which folder holds which tool: each catalogue id with its view, `tools/<group>/<Tool>/<Tool>.tsx`, one
 * line per tool in display order. The catalogue below takes each tool's view from here, and the routes
 * (the `tool` query parameter), the sidebar and the overview all come from the catalogue.
 */
export const toolViews = {
  'blessing-gen': () => import('../tools/generators/BlessingGenerator/BlessingGenerator'),
  'random-joke': () => import('../tools/generators/RandomJoke/RandomJoke'),
  'daily-quote': () => import('../tools/generators/DailyQuote/DailyQuote'),
  'random-nickname': () => import('../tools/generators/RandomNickname/RandomNickname'),
  'img-watermark': () => import('../tools/image/ImageWatermark/ImageWatermark'),
  'img-collage': () => import('../tools/image/ImageCollage/ImageCollage'),
  'img-crop': () => import('../tools/image/ImageCropper/ImageCropper'),
  'img-compress': () => import('../tools/image/ImageCompress/ImageCompress'),
  'img-convert': () => import('../tools/image/ImageConvert/ImageConvert'),
  'id-photo': () => import('../tools/image/IdPhotoMaker/IdPhotoMaker'),
  'clipboard-tool': () => import('../tools/text/ClipboardManager/ClipboardManager'),
  'num-convert': () => import('../tools/text/NumberConverter/NumberConverter'),
  'text-pinyin': () => import('../tools/text/TextPinyin/TextPinyin'),
  'pinyin-to-text': () => import('../tools/text/PinyinToText/PinyinToText'),
  'text-case': () => import('../tools/text/TextCaseConverter/TextCaseConverter'),
  'word-count': () => import('../tools/text/WordCount/WordCount'),
  'password-gen': () => import('../tools/utils/PasswordGenerator/PasswordGenerator'),
  'qrcode-gen': () => import('../tools/utils/QrCodeGenerator/QrCodeGenerator'),
  'random-num': () => import('../tools/utils/RandomNumberGenerator/RandomNumberGenerator'),
  'lottery-tool': () => import('../tools/utils/LotteryTool/LotteryTool'),
} satisfies Record<string, () => Promise<{ default: ComponentType }>>;

/** The id of a tool in the catalogue. */
export type ToolId = keyof typeof toolViews;

/** The twenty tools; order within a group is display order. */
const toolEntries: readonly (Omit<ToolDefinition, 'id' | 'component'> & { id: ToolId })[] = [
  {
    id: 'blessing-gen',
    name: '祝福语',
    description: '一键生成生日、节日、婚礼等暖心祝福语。',
    icon: Heart,
    category: ToolCategory.AI,
    color: 'text-rose-500',
  },
  {
    id: 'random-joke',
    name: '每日笑话',
    description: '随机生成幽默笑话，让生活多一点快乐。',
    icon: Smile,
    category: ToolCategory.AI,
    color: 'text-yellow-500',
  },
  {
    id: 'daily-quote',
    name: '每日一言',
    description: '精选励志、文艺金句，每天给自己一点正能量。',
    icon: Quote,
    category: ToolCategory.AI,
    color: 'text-sky-500',
  },
  {
    id: 'random-nickname',
    name: '随机网名',
    description: '自动生成个性、有趣的随机中文网名。',
    icon: Smile,
    category: ToolCategory.AI,
    color: 'text-pink-500',
  },
  {
    id: 'img-watermark',
    name: '图片水印',
    description: '图片文字水印工具，支持平铺、自定义颜色及位置调节。',
    icon: Stamp,
    category: ToolCategory.IMAGE,
    color: 'text-blue-500',
  },
  {
    id: 'img-collage',
    name: '图片拼图',
    description: '支持宫格、横向、纵向等多种布局拼接多张图片。',
    icon: LayoutGrid,
    category: ToolCategory.IMAGE,
    color: 'text-indigo-500',
  },
  {
    id: 'img-crop',
    name: '图片裁剪',
    description: '自由裁剪图片尺寸，支持拖拽选框和调整大小。',
    icon: Crop,
    category: ToolCategory.IMAGE,
    color: 'text-indigo-600',
  },
  {
    id: 'img-compress',
    name: '图片压缩',
    description: '在不降低清晰度的情况下减小图片体积。',
    icon: Minimize2,
    category: ToolCategory.IMAGE,
    color: 'text-blue-500',
  },
  {
    id: 'img-convert',
    name: '格式转换',
    description: '支持 JPG, PNG, WEBP, BMP 等格式互转。',
    icon: RefreshCw,
    category: ToolCategory.IMAGE,
    color: 'text-blue-500',
  },
  {
    id: 'id-photo',
    name: '证件照',
    description: '制作标准一寸、二寸证件照，支持亮度、对比度。',
    icon: Camera,
    category: ToolCategory.IMAGE,
    color: 'text-blue-600',
  },
  {
    id: 'clipboard-tool',
    name: '剪贴板',
    description: '保存剪贴板文本，支持本地持久化存储，方便临时记录。',
    icon: Clipboard,
    category: ToolCategory.TEXT,
    color: 'text-indigo-500',
  },
  {
    id: 'num-convert',
    name: '数字大写',
    description: '人民币金额数字转大写中文，附带大写对照表。',
    icon: FileDigit,
    category: ToolCategory.TEXT,
    color: 'text-emerald-500',
  },
  {
    id: 'text-pinyin',
    name: '文字拼音',
    description: '汉字转拼音工具，支持声调、多音字处理。',
    icon: Languages,
    category: ToolCategory.TEXT,
    color: 'text-emerald-600',
  },
  {
    id: 'pinyin-to-text',
    name: '拼音查字',
    description: '输入拼音快速查询对应的汉字列表。',
    icon: BookOpen,
    category: ToolCategory.TEXT,
    color: 'text-orange-600',
  },
  {
    id: 'text-case',
    name: '字母大小写',
    description: '英文字母大小写转换，支持首字母大写等。',
    icon: Type,
    category: ToolCategory.TEXT,
    color: 'text-indigo-600',
  },
  {
    id: 'word-count',
    name: '统计字符数',
    description: '实时统计文本中的字符数、单词数、行数及汉字数量。',
    icon: TextAlignStart,
    category: ToolCategory.TEXT,
    color: 'text-blue-500',
  },
  {
    id: 'password-gen',
    name: '密码生成',
    description: '生成高强度、安全的随机密码。',
    icon: Key,
    category: ToolCategory.UTILS,
    color: 'text-indigo-500',
  },
  {
    id: 'qrcode-gen',
    name: '二维码生成',
    description: '将文本或链接生成二维码，支持颜色自定义。',
    icon: QrCode,
    category: ToolCategory.UTILS,
    color: 'text-slate-700',
  },
  {
    id: 'random-num',
    name: '随机数生成',
    description: '自定义范围随机数，或生成指定位数的随机码。',
    icon: Dices,
    category: ToolCategory.UTILS,
    color: 'text-indigo-600',
  },
  {
    id: 'lottery-tool',
    name: '随机彩票',
    description: '随机生成双色球、大乐透号码，支持历史记录。',
    icon: Ticket,
    category: ToolCategory.UTILS,
    color: 'text-red-500',
  },
];

export const toolCatalogue: readonly ToolDefinition[] = toolEntries.map((tool) => ({
  ...tool,
  component: loadableView(toolViews[tool.id]),
}));

/** The shown groups in `categoryOrder`, each with its tools in catalogue order. */
export function groupTools(tools: readonly ToolDefinition[]): { category: ToolCategory; tools: ToolDefinition[] }[] {
  return categoryOrder.map((category) => ({ category, tools: tools.filter((tool) => tool.category === category) }));
}
