// The word tables nicknames are joined from. A draw takes an entry by its index, so the order matters.

/** First parts; all but the last end in 的. */
export const nicknameAdjectives: readonly string[] = [
  '快乐的', '忧伤的', '疯狂的', '冷静的', '奔跑的', '飞翔的', '发光的', '沉默的',
  '神秘的', '可爱的', '霸气的', '温柔的', '暴躁的', '幸运的', '倒霉的', '孤独的',
  '七彩的', '无敌的', '迷茫的', '勇敢的', '机智的', '呆萌的', '进击的', '咸鱼',
];

/** Second parts. */
export const nicknameNouns: readonly string[] = [
  '考拉', '骑士', '梦想家', '柠檬', '西瓜', '超人', '奥特曼', '皮卡丘',
  '大叔', '少女', '正太', '程序员', '设计师', '艺术家', '旅行者', '吃货',
  '锦鲤', '熊猫', '哈士奇', '仙女', '魔王', '勇者', '路人甲', '学霸',
];

/** Endings; the last is empty. */
export const nicknameSuffixes: readonly string[] = ['酱', '君', 'Sama', '同学', '先生', '小姐', '大大', ''];
