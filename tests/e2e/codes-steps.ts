// What the codes walk needs besides the windows: a Google Authenticator export link built from
// known accounts, a QR code saved as a PNG file, and the desktop notifications the program sends,
// read from the session bus.
import { spawn, type ChildProcess } from "node:child_process";
import { writeFileSync } from "node:fs";
import { qrPixels } from "../support/qr-pixels";
import { encodePng } from "./screen-picture";

function varint(value: number): Buffer {
  const bytes: number[] = [];
  let rest = value;
  while (rest >= 0x80) {
    bytes.push((rest & 0x7f) | 0x80);
    rest = Math.floor(rest / 128);
  }
  bytes.push(rest);
  return Buffer.from(bytes);
}

const lengthDelimited = (field: number, bytes: Buffer) => Buffer.concat([varint((field << 3) | 2), varint(bytes.length), bytes]);
const varintField = (field: number, value: number) => Buffer.concat([varint(field << 3), varint(value)]);

export interface ExportedAccount {
  secret: Uint8Array;
  name: string;
  issuer: string;
}

/** An "otpauth-migration://offline?data=…" link holding time-based SHA-1 6-digit accounts, as
 *  Google Authenticator's "Export accounts" writes it (one batch). */
export function migrationLink(accounts: readonly ExportedAccount[]): string {
  const entries = accounts.map(({ secret, name, issuer }) =>
    lengthDelimited(1, Buffer.concat([
      lengthDelimited(1, Buffer.from(secret)),
      lengthDelimited(2, Buffer.from(name, "utf8")),
      lengthDelimited(3, Buffer.from(issuer, "utf8")),
      varintField(4, 1), // SHA-1
      varintField(5, 1), // six digits
      varintField(6, 2), // time-based
    ])),
  );
  const payload = Buffer.concat([...entries, varintField(2, 1), varintField(3, 1), varintField(4, 0), varintField(5, 424242)]);
  return `otpauth-migration://offline?data=${encodeURIComponent(payload.toString("base64"))}`;
}

/** Writes a QR code of `text` as a PNG file (dark on light, 6 pixels a module, quiet zone kept). */
export function writeQrPng(text: string, path: string): void {
  const { pixels, width, height } = qrPixels(text, { scale: 6 });
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const from = (y * width + x) * 4;
      rows.set(pixels.subarray(from, from + 3), y * (width * 3 + 1) + 1 + x * 3);
    }
  }
  writeFileSync(path, encodePng(width, height, rows));
}

export interface SeenNotification {
  title: string;
  body: string;
}

/** Watches the session bus for desktop notifications ("Notify" calls), whether or not a
 *  notification service answers them. */
export class NotificationWatch {
  private readonly monitor: ChildProcess;
  private output = "";

  constructor(env: NodeJS.ProcessEnv) {
    this.monitor = spawn("dbus-monitor", ["--session", "type='method_call',interface='org.freedesktop.Notifications',member='Notify'"], {
      env,
      stdio: ["ignore", "pipe", "ignore"],
    });
    this.monitor.stdout!.setEncoding("utf8");
    this.monitor.stdout!.on("data", (text: string) => {
      this.output += text;
    });
  }

  /** The notifications seen so far: the 4th and 5th arguments of each call (summary, body). */
  seen(): SeenNotification[] {
    return this.output
      .split(/^method call /mu)
      .slice(1)
      .map((call) => [...call.matchAll(/^ {3}string "((?:[^"\\]|\\.)*)"$/gmu)].map((m) => m[1]!))
      .filter((strings) => strings.length >= 4)
      .map((strings) => ({ title: strings[2]!, body: strings[3]! }));
  }

  stop(): void {
    this.monitor.kill("SIGTERM");
  }
}
