// A short raw video of a QR code (YUV4MPEG2, 4:2:0) for Chromium's fake camera
// (`--use-file-for-fake-video-capture=<file>.y4m`), which plays the file in a loop.
import { writeFileSync } from "node:fs";
import { qrModules } from "./qr-pixels";

export interface QrVideoOptions {
  width?: number;
  height?: number;
  frames?: number;
}

/** The luma plane: the code black on white, centred, as large as whole pixels a module allow
 *  inside a 4-module quiet zone. */
function lumaPlane(modules: boolean[][], width: number, height: number): Uint8Array {
  const unit = Math.floor(Math.min(width, height) / (modules.length + 8));
  if (unit < 2) throw new Error(`a ${modules.length}-module code does not fit a ${width}×${height} frame`);
  const left = Math.floor((width - modules.length * unit) / 2);
  const top = Math.floor((height - modules.length * unit) / 2);
  const plane = new Uint8Array(width * height).fill(235);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const dark = modules[Math.floor((y - top) / unit)]?.[Math.floor((x - left) / unit)] === true;
      if (dark) plane[y * width + x] = 16;
    }
  }
  return plane;
}

/** The video's bytes: a header and `frames` identical grey frames of the code. */
export function qrVideo(text: string, { width = 320, height = 240, frames = 3 }: QrVideoOptions = {}): Buffer {
  if (width % 2 !== 0 || height % 2 !== 0) throw new Error("4:2:0 frames need an even width and height");
  const luma = lumaPlane(qrModules(text), width, height);
  // Neutral chroma: the picture is grey.
  const chroma = new Uint8Array((width / 2) * (height / 2) * 2).fill(128);
  const parts: Uint8Array[] = [Buffer.from(`YUV4MPEG2 W${width} H${height} F30:1 Ip A1:1 C420jpeg\n`, "latin1")];
  for (let i = 0; i < frames; i++) parts.push(Buffer.from("FRAME\n", "latin1"), luma, chroma);
  return Buffer.concat(parts);
}

export function writeQrVideo(path: string, text: string, options?: QrVideoOptions): string {
  writeFileSync(path, qrVideo(text, options));
  return path;
}
