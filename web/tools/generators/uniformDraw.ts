/** A uniform pseudo-random source of numbers in [0, 1); `Math.random` unless a test pins one. */
export type UniformSource = () => number;

/** Index floor(r × n) of one of `n` choices, r taken from `random`. */
export function drawIndex(n: number, random: UniformSource = Math.random): number {
  return Math.floor(random() * n);
}

/** One entry of `list`, each with the same chance. */
export function drawEntry<T>(list: readonly T[], random: UniformSource = Math.random): T {
  return list[drawIndex(list.length, random)];
}

