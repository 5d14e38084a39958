// A picture of the whole X screen as PNG: `xwd -root` read here (true-colour screens, as Xvfb's)
// and written as PNG with the built-in zlib, so no image tool is needed.
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { crc32, deflateSync } from "node:zlib";

const run = promisify(execFile);

function chunk(type: string, data: Buffer): Buffer {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "latin1");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])) >>> 0, 0);
  return Buffer.concat([head, data, crc]);
}

const shiftOf = (mask: number): number => (mask === 0 ? 0 : 31 - Math.clz32(mask & -mask));

/** PNG bytes of an XWD dump in Z-pixmap form with 24 or 32 bits per pixel. */
export function xwdToPng(xwd: Buffer): Buffer {
  const field = (i: number) => xwd.readUInt32BE(i * 4);
  const [headerSize, width, height, byteOrder, bitsPerPixel, bytesPerLine] = [field(0), field(4), field(5), field(7), field(11), field(12)];
  const [red, green, blue] = [field(14), field(15), field(16)];
  if (bitsPerPixel !== 32 && bitsPerPixel !== 24) throw new Error(`unsupported XWD: ${bitsPerPixel} bits per pixel`);
  const pixels = headerSize + field(19) * 12;
  const bytes = bitsPerPixel / 8;
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    const out = y * (width * 3 + 1);
    rows[out] = 0;
    for (let x = 0; x < width; x++) {
      const at = pixels + y * bytesPerLine + x * bytes;
      const v = bytes === 4 ? (byteOrder === 0 ? xwd.readUInt32LE(at) : xwd.readUInt32BE(at)) : byteOrder === 0 ? xwd.readUIntLE(at, 3) : xwd.readUIntBE(at, 3);
      rows[out + 1 + x * 3] = ((v & red) >>> shiftOf(red)) & 0xff;
      rows[out + 2 + x * 3] = ((v & green) >>> shiftOf(green)) & 0xff;
      rows[out + 3 + x * 3] = ((v & blue) >>> shiftOf(blue)) & 0xff;
    }
  }
  return encodePng(width, height, rows);
}

/** PNG bytes of RGB rows, each starting with its filter byte (0, none). */
export function encodePng(width: number, height: number, rows: Buffer): Buffer {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", ihdr),
    chunk("IDAT", deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

/** The screen of the display in `env` as PNG. */
export async function screenPng(env: NodeJS.ProcessEnv): Promise<Buffer> {
  const { stdout } = await run("xwd", ["-root", "-silent"], { env, encoding: "buffer", maxBuffer: 64 * 1024 * 1024, timeout: 20_000 });
  return xwdToPng(stdout);
}
