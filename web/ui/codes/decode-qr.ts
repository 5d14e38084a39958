// Reading a QR code out of picture pixels, dark on light and light on dark alike.
import jsQR from "jsqr";

/** The text of the QR code in RGBA pixels (row after row), or null when none is found. */
export function decodeQr(pixels: Uint8ClampedArray, width: number, height: number): string | null {
  const found = jsQR(pixels, width, height, { inversionAttempts: "attemptBoth" });
  return found ? found.data : null;
}
