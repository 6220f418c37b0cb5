import { drawEntry, drawIndex, type UniformSource } from '../uniformDraw';
import { nicknameAdjectives, nicknameNouns, nicknameSuffixes } from './RandomNickname.content';

/** The batch sizes on offer, and the one a new view starts with. */
export const NICKNAME_COUNTS = [5, 10, 20] as const;
export type NicknameCount = (typeof NICKNAME_COUNTS)[number];
export const INITIAL_NICKNAME_COUNT: NicknameCount = 10;

/** An ending is drawn only when its draw exceeds this. */
const SUFFIX_THRESHOLD = 0.7;
/** The numeric suffix is floor(r × 999): 0 to 998. */
const NUMBER_RANGE = 999;

/**
 * One nickname: adjective, noun, then (if a draw exceeds 0.7) an ending, then (with `withNumber`) a number
 * from 0 to 998. Draws are taken in that order, the ending's own draw only when an ending is due.
 */
export function makeNickname(withNumber: boolean, random: UniformSource = Math.random): string {
  const adjective = drawEntry(nicknameAdjectives, random);
  const noun = drawEntry(nicknameNouns, random);
  const ending = random() > SUFFIX_THRESHOLD ? drawEntry(nicknameSuffixes, random) : '';
  const number = withNumber ? String(drawIndex(NUMBER_RANGE, random)) : '';
  return adjective + noun + ending + number;
}

/** A batch of `count` nicknames, made one after the other; names may repeat. */
export function makeNicknameBatch(count: number, withNumber: boolean, random: UniformSource = Math.random): string[] {
  return Array.from({ length: count }, () => makeNickname(withNumber, random));
}
