// The screens before the vault is open: sign-in, second step and unlock.
export { PhoneUnlockButton } from "./PhoneUnlockButton";
export { SignInScreen } from "./SignInScreen";
export { SignOutLink, signOutQuestion, type SignOutLinkProps } from "./SignOutLink";
export { TwoStepScreen } from "./TwoStepScreen";
export { UnlockScreen } from "./UnlockScreen";
export { serverHost } from "./server-host";
export { phonePollMs, usePhonePoll, type PhonePollOptions, type PhoneWait } from "./use-phone-poll";
