import { drawEntry, type UniformSource } from '../uniformDraw';
import { blessingTexts, type BlessingCategoryId } from './BlessingGenerator.content';

/** The occasion a new view starts on, and the greeting it shows. */
export const INITIAL_CATEGORY: BlessingCategoryId = 'birthday';
export const INITIAL_BLESSING = blessingTexts[INITIAL_CATEGORY][0];

/** A greeting of `category`, each entry with the same chance; the one on display may come again. */
export function drawBlessing(category: BlessingCategoryId, random: UniformSource = Math.random): string {
  return drawEntry(blessingTexts[category], random);
}
