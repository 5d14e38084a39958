export { characterClasses, characterClassNames, lookAlikes, type CharacterClassName } from "./character-classes";
export { effLargeWordList } from "./word-list";
export { generatePassword, passwordLengthBounds, type PasswordOptions, type PasswordResult } from "./password";
export { generatePassphrase, passphraseWordBounds, type PassphraseOptions, type PassphraseResult } from "./passphrase";
export type { GeneratorPolicy } from "./policy";
