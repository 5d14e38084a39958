// Starts the program of the enclosing describe block (or file) with the desktop in its dark theme.
import { afterAll, beforeAll } from "vitest";

/** Call before `useProgram()`: GTK reads the theme when the program starts, and the harness copies
 *  the environment then. */
export function useDarkTheme(): void {
  const before = process.env.GTK_THEME;
  beforeAll(() => {
    process.env.GTK_THEME = "Adwaita:dark";
  });
  afterAll(() => {
    if (before === undefined) delete process.env.GTK_THEME;
    else process.env.GTK_THEME = before;
  });
}
