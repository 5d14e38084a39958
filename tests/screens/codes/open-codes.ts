// Opens the main window on the Codes tab with a scripted code list.
import type { AuthListAnswer } from "../../../web/core";
import type { OpenOptions, Screens } from "../harness/screens";
import { unlockedStatus } from "../harness/statuses";
import type { ScreensForTests } from "../harness/use-screens";

export async function openCodes(
  harness: ScreensForTests,
  list: AuthListAnswer | (() => AuthListAnswer),
  options: Omit<OpenOptions, "status"> = {},
): Promise<Screens> {
  const s = await harness.open({
    ...options,
    status: unlockedStatus(),
    script: (core, shell) => {
      core.answer("authList", typeof list === "function" ? list : () => list);
      options.script?.(core, shell);
    },
  });
  await s.main.getByRole("navigation", { name: "Sections" }).getByRole("button", { name: "Codes" }).click();
  await s.main.getByRole("heading", { name: "Codes" }).waitFor();
  return s;
}
