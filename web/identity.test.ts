import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import * as identity from "./identity";

// Both halves compile the identity in; a drift would make the browser bridge and the stores disagree.
describe("identity", () => {
  const header = readFileSync(new URL("../config/identity.hpp", import.meta.url), "utf8");
  const nativeValue = (name: string): string | undefined =>
    new RegExp(`${name} = "([^"]*)"`).exec(header)?.[1];

  it.each([
    ["app_identifier", identity.APP_IDENTIFIER],
    ["native_host_name", identity.NATIVE_HOST_NAME],
    ["firefox_addon_id", identity.FIREFOX_ADDON_ID],
    ["default_server", identity.DEFAULT_SERVER],
    ["product_name", identity.PRODUCT_NAME],
    ["version", identity.PRODUCT_VERSION],
  ])("%s matches the native header", (name, value) => {
    expect(nativeValue(name)).toBe(value);
  });
});
