export * from "./bridge";
export * from "./commands";
export * from "./fetch";
export * from "./notify";
