// The scanner in the add panel: chosen pictures, and the camera through an in-page stand-in (a canvas
// stream) that records the constraints asked for and can show an empty picture. Chromium's own fake
// camera is driven in qr-camera.test.ts.
import type { Page } from "playwright-core";
import { expect, it } from "vitest";
import { qrModules } from "../../support/qr-pixels";
import { useScreens } from "../harness/use-screens";
import { sampleList } from "./code-fixtures";
import { openCodes } from "./open-codes";

const harness = useScreens();
const link = "otpauth://totp/Example:me@example.com?secret=JBSWY3DPEHPK3PXP&issuer=Example";
const dupesOnly = { fresh: [], dupes: 1, skipped: 0, folders: [] };

/** Draws a QR code on a canvas of the given size in the page (module size from the shorter side). */
function drawQrScript(page: Page, modules: boolean[][], width: number, height: number): Promise<string> {
  return page.evaluate(
    async ({ modules, width, height }) => {
      const canvas = document.createElement("canvas");
      canvas.width = width;
      canvas.height = height;
      const ctx = canvas.getContext("2d")!;
      ctx.fillStyle = "#fff";
      ctx.fillRect(0, 0, width, height);
      const unit = Math.floor(Math.min(width, height) / (modules.length + 8));
      ctx.fillStyle = "#000";
      modules.forEach((row, r) => row.forEach((dark, c) => dark && ctx.fillRect((c + 4) * unit, (r + 4) * unit, unit, unit)));
      const blob = await new Promise<Blob>((done) => canvas.toBlob((b) => done(b!), "image/png"));
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let text = "";
      for (const byte of bytes) text += String.fromCharCode(byte);
      return btoa(text);
    },
    { modules, width, height },
  );
}

/** Records the size of every pixel read the page makes. */
const recordReads = () => {
  const reads: [number, number][] = [];
  (globalThis as unknown as { __reads: [number, number][] }).__reads = reads;
  const original = CanvasRenderingContext2D.prototype.getImageData;
  CanvasRenderingContext2D.prototype.getImageData = function (this: CanvasRenderingContext2D, ...args: Parameters<typeof original>) {
    reads.push([args[2], args[3]]);
    return original.apply(this, args);
  } as typeof original;
};

async function openScanner(script?: () => void, theme?: "light" | "dark") {
  const s = await openCodes(harness, sampleList(), { theme, script: (core) => core.answer("authRead", dupesOnly) });
  await s.main.addInitScript(recordReads);
  if (script) await s.main.addInitScript(script);
  await s.main.reload();
  await s.main.getByRole("navigation", { name: "Sections" }).getByRole("button", { name: "Codes" }).click();
  await s.main.getByRole("button", { name: "Add accounts" }).click();
  return s;
}

it.each(["light", "dark"] as const)("offers the camera and the picture as its two choices, apart, with the picker itself out of sight (%s)", async (theme) => {
  const s = await openScanner(undefined, theme);
  const picture = s.main.getByRole("button", { name: "Choose a picture of the QR code" });
  await picture.waitFor();
  // The page's controls are display:block; the hidden attribute must still win over that.
  expect(await s.main.locator(".scanner input[type=file]").isVisible()).toBe(false);
  expect(await s.main.locator(".scanner input[type=file]").evaluate((input) => getComputedStyle(input).display)).toBe("none");
  // The two choices sit on one line with room between them, not run together.
  const camera = (await s.main.getByRole("button", { name: "Scan with camera" }).boundingBox())!;
  const link = (await picture.boundingBox())!;
  expect(link.x - (camera.x + camera.width)).toBeGreaterThanOrEqual(6);
  expect(Math.abs(link.y + link.height / 2 - (camera.y + camera.height / 2))).toBeLessThanOrEqual(2);
  await s.screenshot(`codes-scanner-${theme}`);
});

it.each([
  [4000, 3000, [1600, 1200]],
  [800, 600, [800, 600]],
])("a %i×%i picture is read at %j and its text read at once", async (width, height, size) => {
  const s = await openScanner();
  const png = Buffer.from(await drawQrScript(s.main, qrModules(link), width, height), "base64");
  await s.main.locator(".scanner input[type=file]").setInputFiles({ name: "qr.png", mimeType: "image/png", buffer: png });
  await expect.poll(() => s.core.callsOf("authRead").map((call) => call.args), { timeout: 15_000 }).toEqual([{ text: link }]);
  expect(await s.main.evaluate(() => (globalThis as unknown as { __reads: unknown }).__reads)).toEqual([size]);
  expect(await s.main.getByLabel("Setup key or link").inputValue()).toBe(link);
});

it.each([
  ["a picture without a code", "blank", "No QR code was found in that picture. Try a sharper or larger one."],
  ["a file that is not a picture", "text", "That file is not a picture this browser can read."],
])("%s says so in the scanner", async (_, kind, sentence) => {
  const s = await openScanner();
  const buffer =
    kind === "blank" ? Buffer.from(await drawQrScript(s.main, [], 400, 300), "base64") : Buffer.from("not a picture at all");
  await s.main.locator(".scanner input[type=file]").setInputFiles({ name: "x.png", mimeType: "image/png", buffer });
  await expect.poll(() => s.main.locator(".scanner .problem").textContent()).toBe(sentence);
  expect(s.core.callsOf("authRead")).toHaveLength(0);
});

/** A camera whose picture is a canvas: a QR code, or an empty frame; records the constraints. */
const fakeCamera = (modules: boolean[][] | null) => {
  const state = { constraints: [] as unknown[], tracks: [] as MediaStreamTrack[] };
  (globalThis as unknown as { __camera: typeof state }).__camera = state;
  navigator.mediaDevices.getUserMedia = async (constraints) => {
    state.constraints.push(constraints);
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 330;
    const ctx = canvas.getContext("2d")!;
    ctx.fillStyle = "#fff";
    ctx.fillRect(0, 0, 330, 330);
    ctx.fillStyle = "#000";
    const unit = modules ? Math.floor(330 / (modules.length + 8)) : 0;
    modules?.forEach((row, r) => row.forEach((dark, c) => dark && ctx.fillRect((c + 4) * unit, (r + 4) * unit, unit, unit)));
    const stream = canvas.captureStream(10);
    state.tracks.push(...stream.getTracks());
    return stream;
  };
};

const cameraState = (page: Page) =>
  page.evaluate(() => {
    const state = (globalThis as unknown as { __camera: { constraints: unknown[]; tracks: MediaStreamTrack[] } }).__camera;
    return { constraints: state.constraints, ended: state.tracks.map((track) => track.readyState) };
  });

it("reads a code from the rear camera, then stops the camera", async () => {
  const s = await openScanner();
  await s.main.evaluate(fakeCamera, qrModules(link));
  await s.main.getByRole("button", { name: "Scan with camera" }).click();
  // No wait for the live view here: the first frame already holds the code, so the view may close
  // before a locator could see it.
  for (let i = 0; i < 20 && s.core.callsOf("authRead").length === 0; i++) {
    await s.context.clock.runFor(250);
    await new Promise((done) => setTimeout(done, 100));
  }
  expect(s.core.callsOf("authRead").map((call) => call.args)).toEqual([{ text: link }]);
  const camera = await cameraState(s.main);
  expect(camera.constraints).toEqual([{ video: { facingMode: { ideal: "environment" } }, audio: false }]);
  expect(camera.ended).toEqual(["ended"]);
  expect(await s.main.getByLabel("Camera").count()).toBe(0);
});

it.each([
  ["Stop camera", (s: Awaited<ReturnType<typeof openScanner>>) => s.main.getByRole("button", { name: "Stop camera" }).click()],
  ["closing the panel", (s: Awaited<ReturnType<typeof openScanner>>) => s.main.getByRole("button", { name: "Close" }).click()],
  ["leaving the tab", (s: Awaited<ReturnType<typeof openScanner>>) => s.main.getByRole("button", { name: "Passwords" }).click()],
])("%s stops every track", async (_, leave) => {
  const s = await openScanner();
  await s.main.evaluate(fakeCamera, null);
  await s.main.getByRole("button", { name: "Scan with camera" }).click();
  await s.main.getByLabel("Camera").waitFor();
  await s.context.clock.runFor(1_000);
  await leave(s);
  await expect.poll(async () => (await cameraState(s.main)).ended).toEqual(["ended"]);
});
