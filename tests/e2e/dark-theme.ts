// The desktop's dark theme for the program a test file (or a describe block) starts: the program
// reads GTK_THEME when it starts, so call this before `useProgram()` in the same scope.
import { afterAll, beforeAll } from "vitest";

export function useDarkTheme(): void {
  let before: string | undefined;
  beforeAll(() => {
    before = process.env.GTK_THEME;
    process.env.GTK_THEME = "Adwaita:dark";
  });
  afterAll(() => {
    if (before === undefined) delete process.env.GTK_THEME;
    else process.env.GTK_THEME = before;
  });
}
