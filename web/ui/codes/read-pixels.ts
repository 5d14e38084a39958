// Drawing a picture or a video frame on a canvas to take its pixels.
import { decodeQr } from "./decode-qr";

/** Draws the source at the given size and answers the QR text found in it, or null. */
export function decodeDrawn(source: CanvasImageSource, width: number, height: number): string | null {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d", { willReadFrequently: true });
  if (!context) return null;
  context.drawImage(source, 0, 0, width, height);
  return decodeQr(context.getImageData(0, 0, width, height).data, width, height);
}
