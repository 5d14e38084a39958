export type CharacterClassName = "lower" | "upper" | "digits" | "symbols";

/** The four kinds of character, in the order the alphabet is built. */
export const characterClasses: readonly { name: CharacterClassName; characters: string }[] = [
  { name: "lower", characters: "abcdefghijklmnopqrstuvwxyz" },
  { name: "upper", characters: "ABCDEFGHIJKLMNOPQRSTUVWXYZ" },
  { name: "digits", characters: "0123456789" },
  { name: "symbols", characters: "!#$%&*+-=?@^_" },
];

export const characterClassNames: readonly CharacterClassName[] = characterClasses.map((c) => c.name);

/** Capital I, small l, one, capital O, zero, small o: easily mistaken when read aloud or copied by hand. */
export const lookAlikes = "Il1O0o";

export function withoutLookAlikes(characters: string): string {
  return [...characters].filter((ch) => !lookAlikes.includes(ch)).join("");
}
