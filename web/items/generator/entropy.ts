/** log2 of a positive big integer, exact to a double's precision however large it is. */
export function log2Big(value: bigint): number {
  const bits = value.toString(2).length;
  const shift = Math.max(0, bits - 53);
  return Math.log2(Number(value >> BigInt(shift))) + shift;
}

/**
 * Bits of strength of a password of `length` characters drawn from the union of `classSizes`
 * that must hold at least one character of every class: log2 of the number of such strings,
 * counted exactly by inclusion and exclusion over the classes left out.
 */
export function passwordEntropyBits(classSizes: readonly number[], length: number): number {
  const alphabet = classSizes.reduce((sum, size) => sum + size, 0);
  const power = BigInt(length);
  let count = 0n;
  for (let subset = 0; subset < 1 << classSizes.length; subset++) {
    let left = alphabet;
    let size = 0;
    classSizes.forEach((classSize, i) => {
      if (subset & (1 << i)) {
        left -= classSize;
        size++;
      }
    });
    const term = BigInt(left) ** power;
    count += size % 2 === 0 ? term : -term;
  }
  return log2Big(count);
}
