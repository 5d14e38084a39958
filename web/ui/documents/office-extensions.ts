// The file types the office program Plumewick is offered for.

export const officeExtensions: readonly string[] = [
  "docx", "docm", "odt", "ott", "fodt", "rtf", "html", "md", "txt",
  "xlsx", "xlsm", "xltx", "xltm", "csv", "ods", "ots", "fods",
  "pptx", "pptm", "odp", "otp", "fodp",
];

const offered = new Set(officeExtensions);

/** The text after the name's last ".", lower-cased; a name without "." has none. */
export function extensionOf(name: string): string | null {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? null : name.slice(dot + 1).toLowerCase();
}

/** Whether "Open with Plumewick" is offered for a file of this name. */
export function isOfficeFile(name: string): boolean {
  const extension = extensionOf(name);
  return extension !== null && offered.has(extension);
}
