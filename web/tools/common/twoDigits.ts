/** `value` written with at least two digits, a leading zero before a single one ("7" → "07"). */
export const twoDigits = (value: number): string => String(value).padStart(2, '0');
