// The program started as a browser starts its native-messaging host: the extension's origin as the
// argument, one message framed on standard input (4-byte little-endian length, then JSON), one
// framed answer on standard output.
import { spawn } from "node:child_process";
import { PROGRAM } from "./paths";

export const EXTENSION_ORIGIN = "chrome-extension://abcdefghijklmnopabcdefghijklmnop/";

/** One exchange through a relay started in `env` (the program's, so it finds the program's socket). */
export function relayAsk(message: unknown, env: NodeJS.ProcessEnv, origin = EXTENSION_ORIGIN): Promise<unknown> {
  return new Promise((resolve, reject) => {
    const relay = spawn(PROGRAM, [origin], { stdio: ["pipe", "pipe", "inherit"], env });
    const chunks: Buffer[] = [];
    relay.stdout.on("data", (chunk: Buffer) => chunks.push(chunk));
    relay.on("error", reject);
    relay.on("close", (status) => {
      const out = Buffer.concat(chunks);
      if (out.length < 4) return reject(new Error(`the relay answered nothing (status ${status})`));
      const length = out.readUInt32LE(0);
      if (out.length !== 4 + length) return reject(new Error(`the relay's frame says ${length} bytes, ${out.length - 4} came`));
      resolve(JSON.parse(out.subarray(4).toString("utf8")));
    });
    const body = Buffer.from(JSON.stringify(message), "utf8");
    const frame = Buffer.alloc(4 + body.length);
    frame.writeUInt32LE(body.length, 0);
    body.copy(frame, 4);
    relay.stdin.end(frame);
  });
}
