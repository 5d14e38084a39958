// The name this device registers under, from the web view's user-agent text.
export function desktopDeviceName(userAgent: string = globalThis.navigator?.userAgent ?? ""): string {
  if (userAgent.includes("Windows")) return "Corvanith desktop on Windows";
  if (userAgent.includes("Mac OS X") || userAgent.includes("Macintosh")) return "Corvanith desktop on macOS";
  if (userAgent.includes("Linux")) return "Corvanith desktop on Linux";
  return "Corvanith desktop";
}
