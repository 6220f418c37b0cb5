import type { IconView } from './icons/createIcon';
import {
  BookOpen, Camera, Clipboard, Crop, Dices, FileDigit, Heart, Key, Languages, LayoutGrid,
  Minimize2, QrCode, Quote, RefreshCw, Smile, Stamp, TextAlignStart, Ticket, Type,
} from './icons';
import { loadableView, type LoadableView } from './LoadingFallback';

/** The tool groups; each value is the Chinese label the user sees and the key of its stored fold state. */
export enum ToolCategory {
  IMAGE = '图片处理',
  VIDEO = '视频处理',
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
   * The tool's view: its module is fetched in idle time after the first view is drawn (or on first display,
   * behind `LoadingFallback`, if that comes sooner) and kept loaded.
   */
  component: LoadableView;
}

/** The twenty tools; order within a group is display order. */
export const toolCatalogue: readonly ToolDefinition[] = [
  {
    id: 'blessing-gen',
    name: '祝福语',
    description: '一键生成生日、节日、婚礼等暖心祝福语。',
    icon: Heart,
    category: ToolCategory.AI,
    color: 'text-rose-500',
    component: loadableView(() => import('../tools/generators/BlessingGenerator/BlessingGenerator')),
  },
  {
    id: 'random-joke',
    name: '每日笑话',
    description: '随机生成幽默笑话，让生活多一点快乐。',
    icon: Smile,
    category: ToolCategory.AI,
    color: 'text-yellow-500',
    component: loadableView(() => import('../tools/generators/RandomJoke/RandomJoke')),
  },
  {
    id: 'daily-quote',
    name: '每日一言',
    description: '精选励志、文艺金句，每天给自己一点正能量。',
    icon: Quote,
    category: ToolCategory.AI,
    color: 'text-sky-500',
    component: loadableView(() => import('../tools/generators/DailyQuote/DailyQuote')),
  },
  {
    id: 'random-nickname',
    name: '随机网名',
    description: '自动生成个性、有趣的随机中文网名。',
    icon: Smile,
    category: ToolCategory.AI,
    color: 'text-pink-500',
    component: loadableView(() => import('../tools/generators/RandomNickname/RandomNickname')),
  },
  {
    id: 'img-watermark',
    name: '图片水印',
    description: '图片文字水印工具，支持平铺、自定义颜色及位置调节。',
    icon: Stamp,
    category: ToolCategory.IMAGE,
    color: 'text-blue-500',
    component: loadableView(() => import('../tools/image/ImageWatermark/ImageWatermark')),
  },
  {
    id: 'img-collage',
    name: '图片拼图',
    description: '支持宫格、横向、纵向等多种布局拼接多张图片。',
    icon: LayoutGrid,
    category: ToolCategory.IMAGE,
    color: 'text-indigo-500',
    component: loadableView(() => import('../tools/image/ImageCollage/ImageCollage')),
  },
  {
    id: 'img-crop',
    name: '图片裁剪',
    description: '自由裁剪图片尺寸，支持拖拽选框和调整大小。',
    icon: Crop,
    category: ToolCategory.IMAGE,
    color: 'text-indigo-600',
    component: loadableView(() => import('../tools/image/ImageCropper/ImageCropper')),
  },
  {
    id: 'img-compress',
    name: '图片压缩',
    description: '在不降低清晰度的情况下减小图片体积。',
    icon: Minimize2,
    category: ToolCategory.IMAGE,
    color: 'text-blue-500',
    component: loadableView(() => import('../tools/image/ImageCompress/ImageCompress')),
  },
  {
    id: 'img-convert',
    name: '格式转换',
    description: '支持 JPG, PNG, WEBP, BMP 等格式互转。',
    icon: RefreshCw,
    category: ToolCategory.IMAGE,
    color: 'text-blue-500',
    component: loadableView(() => import('../tools/image/ImageConvert/ImageConvert')),
  },
  {
    id: 'id-photo',
    name: '证件照',
    description: '制作标准一寸、二寸证件照，支持亮度、对比度。',
    icon: Camera,
    category: ToolCategory.IMAGE,
    color: 'text-blue-600',
    component: loadableView(() => import('../tools/image/IdPhotoMaker/IdPhotoMaker')),
  },
  {
    id: 'clipboard-tool',
    name: '剪贴板',
    description: '保存剪贴板文本，支持本地持久化存储，方便临时记录。',
    icon: Clipboard,
    category: ToolCategory.TEXT,
    color: 'text-indigo-500',
    component: loadableView(() => import('../tools/text/ClipboardManager/ClipboardManager')),
  },
  {
    id: 'num-convert',
    name: '数字大写',
    description: '人民币金额数字转大写中文，附带大写对照表。',
    icon: FileDigit,
    category: ToolCategory.TEXT,
    color: 'text-emerald-500',
    component: loadableView(() => import('../tools/text/NumberConverter/NumberConverter')),
  },
  {
    id: 'text-pinyin',
    name: '文字拼音',
    description: '汉字转拼音工具，支持声调、多音字处理。',
    icon: Languages,
    category: ToolCategory.TEXT,
    color: 'text-emerald-600',
    component: loadableView(() => import('../tools/text/TextPinyin/TextPinyin')),
  },
  {
    id: 'pinyin-to-text',
    name: '拼音查字',
    description: '输入拼音快速查询对应的汉字列表。',
    icon: BookOpen,
    category: ToolCategory.TEXT,
    color: 'text-orange-600',
    component: loadableView(() => import('../tools/text/PinyinToText/PinyinToText')),
  },
  {
    id: 'text-case',
    name: '字母大小写',
    description: '英文字母大小写转换，支持首字母大写等。',
    icon: Type,
    category: ToolCategory.TEXT,
    color: 'text-indigo-600',
    component: loadableView(() => import('../tools/text/TextCaseConverter/TextCaseConverter')),
  },
  {
    id: 'word-count',
    name: '统计字符数',
    description: '实时统计文本中的字符数、单词数、行数及汉字数量。',
    icon: TextAlignStart,
    category: ToolCategory.TEXT,
    color: 'text-blue-500',
    component: loadableView(() => import('../tools/text/WordCount/WordCount')),
  },
  {
    id: 'password-gen',
    name: '密码生成',
    description: '生成高强度、安全的随机密码。',
    icon: Key,
    category: ToolCategory.UTILS,
    color: 'text-indigo-500',
    component: loadableView(() => import('../tools/utils/PasswordGenerator/PasswordGenerator')),
  },
  {
    id: 'qrcode-gen',
    name: '二维码生成',
    description: '将文本或链接生成二维码，支持颜色自定义。',
    icon: QrCode,
    category: ToolCategory.UTILS,
    color: 'text-slate-700',
    component: loadableView(() => import('../tools/utils/QrCodeGenerator/QrCodeGenerator')),
  },
  {
    id: 'random-num',
    name: '随机数生成',
    description: '自定义范围随机数，或生成指定位数的随机码。',
    icon: Dices,
    category: ToolCategory.UTILS,
    color: 'text-indigo-600',
    component: loadableView(() => import('../tools/utils/RandomNumberGenerator/RandomNumberGenerator')),
  },
  {
    id: 'lottery-tool',
    name: '随机彩票',
    description: '随机生成双色球、大乐透号码，支持历史记录。',
    icon: Ticket,
    category: ToolCategory.UTILS,
    color: 'text-red-500',
    component: loadableView(() => import('../tools/utils/LotteryTool/LotteryTool')),
  },
];

/** The shown groups in `categoryOrder`, each with its tools in catalogue order. */
export function groupTools(tools: readonly ToolDefinition[]): { category: ToolCategory; tools: ToolDefinition[] }[] {
  return categoryOrder.map((category) => ({ category, tools: tools.filter((tool) => tool.category === category) }));
}
