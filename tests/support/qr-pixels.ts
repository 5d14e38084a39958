// QR pixels for tests: the modules of a QR code drawn as RGBA, dark on light or light on dark.
import qrcode from "qrcode-generator";

export interface QrPicture {
  pixels: Uint8ClampedArray;
  width: number;
  height: number;
}

/** The QR modules of a text (true = dark), with no quiet zone. */
export function qrModules(text: string): boolean[][] {
  const qr = qrcode(0, "M");
  qr.addData(text);
  qr.make();
  const size = qr.getModuleCount();
  return Array.from({ length: size }, (_, r) => Array.from({ length: size }, (_, c) => qr.isDark(r, c)));
}

/** The code drawn `scale` pixels a module inside a 4-module quiet zone. */
export function qrPixels(text: string, { scale = 4, inverted = false } = {}): QrPicture {
  const modules = qrModules(text);
  const side = (modules.length + 8) * scale;
  const pixels = new Uint8ClampedArray(side * side * 4);
  for (let y = 0; y < side; y++) {
    for (let x = 0; x < side; x++) {
      const r = Math.floor(y / scale) - 4;
      const c = Math.floor(x / scale) - 4;
      const dark = modules[r]?.[c] === true;
      const value = dark !== inverted ? 0 : 255;
      const at = (y * side + x) * 4;
      pixels[at] = pixels[at + 1] = pixels[at + 2] = value;
      pixels[at + 3] = 255;
    }
  }
  return { pixels, width: side, height: side };
}
