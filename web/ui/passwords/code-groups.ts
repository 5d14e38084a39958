// How a one-time code is shown: its first three characters, a blank, then the rest.

export function groupedCode(code: string | null): string {
  if (code === null) return "…";
  return code.length > 3 ? `${code.slice(0, 3)} ${code.slice(3)}` : code;
}
