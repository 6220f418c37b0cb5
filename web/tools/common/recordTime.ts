const twoDigits = (value: number): string => String(value).padStart(2, '0');
const WEEKDAYS = ['周日', '周一', '周二', '周三', '周四', '周五', '周六'];

/**
 * When a stored record was made, the one way every tool with records shows it: "1月5日 周日 09:03:07",
 * local time on a 24-hour clock, in the page's own language whatever the system's language is (so never
 * through the locale's default form).
 */
export function recordTimeLabel(timestamp: number): string {
  const date = new Date(timestamp);
  return (
    `${date.getMonth() + 1}月${date.getDate()}日 ${WEEKDAYS[date.getDay()]} ` +
    `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}:${twoDigits(date.getSeconds())}`
  );
}
