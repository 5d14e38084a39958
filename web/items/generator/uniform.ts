/** A uniform random whole number from 0 to bound - 1, with no modulo bias (libsodium's randombytes_uniform). */
export type UniformIndex = (bound: number) => number;
