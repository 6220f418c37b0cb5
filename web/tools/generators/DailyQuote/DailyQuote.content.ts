/** One quote; `author` is shown under it when not empty. A quote from the service has no author. */
export interface Quote {
  content: string;
  author?: string;
}

/** The built-in quotes, shown when the quote service cannot give one; each has its author. */
export const fallbackQuotes: readonly Quote[] = [
  { content: '千里之行，始于足下。', author: '老子' },
  { content: '学而不思则罔，思而不学则殆。', author: '孔子' },
  { content: '路漫漫其修远兮，吾将上下而求索。', author: '屈原' },
  { content: '不积跬步，无以至千里；不积小流，无以成江海。', author: '荀子' },
  { content: '海内存知己，天涯若比邻。', author: '王勃' },
  { content: '长风破浪会有时，直挂云帆济沧海。', author: '李白' },
  { content: '会当凌绝顶，一览众山小。', author: '杜甫' },
  { content: '山重水复疑无路，柳暗花明又一村。', author: '陆游' },
  { content: '粗缯大布裹生涯，腹有诗书气自华。', author: '苏轼' },
  { content: '星光不问赶路人，时光不负有心人。', author: '佚名' },
  { content: '心有所向，日复一日，必有精进。', author: '佚名' },
  { content: '他山之石，可以攻玉。', author: '《诗经》' },
];
