export { errorSentences } from "./error-sentences";
export { problemMessage } from "./problem-message";
export { fallbackSentence, quitNote, thisComputer } from "./shared-texts";
