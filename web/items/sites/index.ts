export { readAddress, type Address } from "./address";
export { siteOf } from "./site-of";
export { ruleMatches, type MatchTier } from "./rule-match";
export { rankLogins, matchLogins, type RankedLogin, type TierLabel } from "./rank-logins";
