// The fixed inputs of the syllable table, shared by its generator and its tests, and the two character
// sources both consult: pinyin-pro's readings and the GB2312 set. Never imported by the tool itself.
import { pinyin } from 'pinyin-pro';

/** The syllables in row order: alphabetical, v counted as u, u before v. */
export const ROW_KEYS = `
a ai an ang ao ba bai ban bang bao bei ben bi bian biao bie bin bing bo bu ca cai can cang cao ce
cen ceng cha chai chan chang chao che chen cheng chi chong chou chu chuan chuang chui chun chuo ci
cong cou cu cuan cui cun cuo da dai dan dang dao de dei deng di dian diao die ding diu dong dou du
duan dui dun duo e en er fa fan fang fei fen feng fo fou fu ga gai gan gang gao ge gei gen geng
gong gou gu gua guai guan guang gui gun guo ha hai han hang hao he hei hen heng hong hou hu hua
huai huan huang hui hun huo ji jia jian jiang jiao jie jin jing jiong jiu ju juan jue jun ka kai
kan kang kao ke ken keng kong kou ku kua kuai kuan kuang kui kun kuo la lai lan lang lao le lei
leng li lia lian liang liao lie lin ling liu long lou lu lv luan lue lun luo ma mai man mang mao me
mei men meng mi mian miao mie min ming miu mo mou mu na nai nan nang nao ne nei nen neng ni nian
niang niao nie nin ning niu nong nu nv nuan nue nuo o ou pa pai pan pang pao pei pen peng pi pian
piao pie pin ping po pou pu qi qia qian qiang qiao qie qin qing qiong qiu qu quan que qun ran rang
rao re ren reng ri rong rou ru ruan rui run ruo sa sai san sang sao se sen seng sha shai shan shang
shao she shei shen sheng shi shou shu shua shuai shuan shuang shui shun shuo si song sou su suan
sui sun suo ta tai tan tang tao te teng ti tian tiao tie ting tong tou tu tuan tui tun tuo wa wai
wan wang wei wen weng wo wu xi xia xian xiang xiao xie xin xing xiong xiu xu xuan xue xun ya yan
yang yao ye yi yin ying yo yong you yu yuan yue yun za zai zan zang zao ze zei zen zeng zha zhai
zhan zhang zhao zhe zhen zheng zhi zhong zhou zhu zhua zhuai zhuan zhuang zhui zhun zhuo zi zong
zou zu zuan zui zun zuo
`.trim().split(/\s+/);

/** Rows whose lists are chosen by hand, in display order. */
export const LISTED_ROWS = {
  a: '阿啊呵',
  ai: '爱矮挨哎碍癌艾',
  an: '安按暗岸案俺',
  ang: '昂肮',
  ao: '奥傲澳袄凹',
  chan: '产产单阐缠颤',
  de: '的得德底',
  hao: '好号毫豪耗浩',
  ka: '卡咖咯',
  le: '了乐勒',
  long: '龙隆笼弄聋胧',
  lu: '路陆录鲁露炉鹿禄芦',
  lv: '绿率旅律虑履吕铝屡缕',
  luan: '乱卵孪峦',
  lue: '略掠',
  ni: '你尼呢泥拟逆倪妮腻',
  nu: '怒努奴弩',
  nv: '女',
  nue: '虐疟',
  shi: '是时事十实视使试世式师失示史始石食适室市施势士诗湿识饰狮誓释尸拾蚀',
  ta: '他她它踏塔塌拓踏',
  xian: '先现线限显险献鲜县宪陷闲贤仙纤嫌咸羡弦衔掀',
  yi: '一以已意议义益易医依移衣异亦仪宜伊疑遗艺忆役译抑翼溢椅姨倚乙毅谊逸疫绎怡夷沂屹',
  yu: '于与语育遇预余雨鱼欲愈玉域誉舆予娱愚羽宇渔愉御裕浴寓狱豫郁吁喻愈芋',
  zhong: '中重种众终钟忠仲衷肿',
};

/** The rows of a single entry. */
export const SINGLE_ENTRY_ROWS = {
  ca: '擦',
  cen: '参',
  chuo: '戳',
  cou: '凑',
  dei: '得',
  diu: '丢',
  en: '恩',
  fo: '佛',
  fou: '否',
  gei: '给',
  ha: '哈',
  lia: '俩',
  me: '么',
  miu: '谬',
  nang: '囊',
  ne: '呢',
  nen: '嫩',
  neng: '能',
  nin: '您',
  nv: '女',
  nuan: '暖',
  o: '哦',
  pou: '剖',
  ri: '日',
  sen: '森',
  seng: '僧',
  shei: '谁',
  te: '特',
  tuan: '团',
  yo: '哟',
  zei: '贼',
  zen: '怎',
  zhua: '抓',
  zhuai: '拽',
  zuan: '钻',
};


/** The rows of 20 entries or more, with their lengths; every other row holds at most 19. */
export const LONG_ROW_LENGTHS = {
  yi: 39, shi: 33, yu: 33, zhi: 30, xi: 27, ji: 25, qi: 24, wei: 23, yan: 23, fu: 21, xian: 21, li: 20, shu: 20, zhu: 20,
};

/** The only characters that stand in three rows. */
export const THREE_ROW_CHARACTERS = {
  参: ['can', 'cen', 'shen'],
  单: ['chan', 'dan', 'shan'],
  落: ['la', 'lao', 'luo'],
  朴: ['piao', 'po', 'pu'],
};

/** Characters at a fixed index of a row, whatever their counts say. */
export const FIXED_PLACES = [
  { key: 'chang', character: '长', index: 1 },
  { key: 'zhang', character: '长', index: 0 },
  { key: 'hang', character: '行', index: 0 },
  { key: 'xing', character: '行', index: 0 },
];

/** pinyin-pro writes lüe and nüe as lve and nve; the table spells them lue and nue. */
export function toRowKey(reading) {
  return reading.replace(/^([ln])ve$/, '$1ue');
}

/** Every reading pinyin-pro knows for one character, toneless and spelled like the table's keys. */
export function readingsOf(character) {
  const readings = pinyin(character, { multiple: true, type: 'array', toneType: 'none', v: true });
  return [...new Set(readings.map(toRowKey))];
}

/**
 * The GB2312 characters in U+4E00..U+9FA5, each with its level: 1 for the 3,755 most common characters,
 * 2 for the others. GB2312 holds Simplified forms only.
 */
export function gb2312Levels() {
  const decoder = new TextDecoder('gb2312');
  const levels = new Map();
  for (let high = 0xb0; high <= 0xf7; high++) {
    for (let low = 0xa1; low <= 0xfe; low++) {
      const text = decoder.decode(new Uint8Array([high, low]));
      if (!/^[\u4e00-\u9fa5]$/.test(text)) continue;
      levels.set(text, high <= 0xd7 ? 1 : 2);
    }
  }
  return levels;
}
