// The program's identity: the same values the native side compiles in (config/identity.hpp).
export const APP_IDENTIFIER = "org.corvanith.desktop";
export const NATIVE_HOST_NAME = "org.corvanith.native_host";
export const FIREFOX_ADDON_ID = "browser@corvanith.org";
export const DEFAULT_SERVER = "https://sync.corvanith.org";
export const PRODUCT_NAME = "Corvanith";
export const PRODUCT_VERSION = "0.1.12";
