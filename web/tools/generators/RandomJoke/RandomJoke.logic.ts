import { drawEntry, type UniformSource } from '../uniformDraw';
import { jokeList } from './RandomJoke.content';

/** The joke a new view shows. */
export const FIRST_JOKE = jokeList[0];

/**
 * Another joke from `jokes`: entries are drawn uniformly until one's text differs from `shown`, so each
 * of the others comes with the same chance and none follows itself. `jokes` holds two distinct texts.
 */
export function drawNextJoke(shown: string, random: UniformSource = Math.random, jokes: readonly string[] = jokeList): string {
  for (;;) {
    const candidate = drawEntry(jokes, random);
    if (candidate !== shown) return candidate;
  }
}
