// The scanner's camera through Chromium's own fake capture device: a camera that plays a QR video
// written here, a camera the page is not allowed to use, and a machine with no camera at all.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, describe, expect, it } from "vitest";
import { writeQrVideo } from "../../support/qr-video";
import type { Screens } from "../harness/screens";
import { type ScreensForTests, useScreens } from "../harness/use-screens";
import { sampleList } from "./code-fixtures";
import { openCodes } from "./open-codes";

const link = "otpauth://totp/Example:me@example.com?secret=JBSWY3DPEHPK3PXP&issuer=Example";
const oneFresh = {
  fresh: [{ issuer: "Example", account: "me@example.com" }],
  dupes: 0,
  skipped: 0,
  folders: [{ id: "work", name: "Work", isDefault: true }],
};

const folder = mkdtempSync(join(tmpdir(), "qr-camera-"));
afterAll(() => rmSync(folder, { recursive: true, force: true }));

/** Keeps every track the page's camera requests hand out (the requests themselves go through). */
const keepCameraTracks = () => {
  const tracks: MediaStreamTrack[] = [];
  (globalThis as unknown as { __cameraTracks: MediaStreamTrack[] }).__cameraTracks = tracks;
  const media = navigator.mediaDevices;
  const request = media.getUserMedia.bind(media);
  media.getUserMedia = async (constraints) => {
    const stream = await request(constraints);
    tracks.push(...stream.getTracks());
    return stream;
  };
};

const cameraTracks = (page: Page) =>
  page.evaluate(() =>
    (globalThis as unknown as { __cameraTracks: MediaStreamTrack[] }).__cameraTracks.map((track) => ({
      kind: track.kind,
      label: track.label,
      state: track.readyState,
    })),
  );

async function openAddPanel(harness: ScreensForTests, allowCamera: boolean): Promise<Screens> {
  const s = await openCodes(harness, sampleList(), { script: (core) => core.answer("authRead", oneFresh) });
  if (allowCamera) await s.context.grantPermissions(["camera"]);
  await s.main.evaluate(keepCameraTracks);
  await s.main.getByRole("button", { name: "Add accounts" }).click();
  return s;
}

/** Steps the page's clock past frame attempts until the core is asked to read something. */
async function scanUntilRead(s: Screens): Promise<void> {
  const deadline = Date.now() + 20_000;
  while (s.core.callsOf("authRead").length === 0 && Date.now() < deadline) {
    await s.context.clock.runFor(250);
    await new Promise((done) => setTimeout(done, 100));
  }
}

describe("a camera playing a QR video", () => {
  const video = writeQrVideo(join(folder, "qr.y4m"), link);
  const harness = useScreens({
    chromiumArgs: ["--use-fake-device-for-media-stream", `--use-file-for-fake-video-capture=${video}`],
  });

  it("reads the code, lists the account found and stops the camera", async () => {
    const s = await openAddPanel(harness, true);
    await s.main.getByRole("button", { name: "Scan with camera" }).click();
    // No wait for the live view: the first frame often holds the code, and the view is gone again
    // before a locator could see it.
    await scanUntilRead(s);

    expect(s.core.callsOf("authRead").map((call) => call.args)).toEqual([{ text: link }]);
    await s.main.getByText("Found 1 new account:").waitFor();
    expect(await s.main.getByLabel("Name for account 1").inputValue()).toBe("Example");
    expect(await s.main.locator(".auth-found").getByText("me@example.com").count()).toBe(1);
    expect(await s.main.getByLabel("Setup key or link").inputValue()).toBe(link);
    // The picture came from the video file, and nothing of the camera is left running.
    expect(await cameraTracks(s.main)).toEqual([{ kind: "video", label: video, state: "ended" }]);
    expect(await s.main.locator("video").count()).toBe(0);
    expect(await s.main.getByRole("button", { name: "Scan with camera" }).isEnabled()).toBe(true);
  });

  it("a camera the page may not use gives its sentence and opens nothing", async () => {
    const s = await openAddPanel(harness, false);
    await s.main.getByRole("button", { name: "Scan with camera" }).click();
    await expect
      .poll(() => s.main.locator(".scanner .problem").textContent())
      .toBe("Corvanith was not allowed to use the camera. Choose a picture of the QR code instead.");
    expect(await cameraTracks(s.main)).toEqual([]);
    expect(await s.main.getByRole("button", { name: "Scan with camera" }).isEnabled()).toBe(true);
  });
});

describe("a machine without a camera", () => {
  const harness = useScreens({ chromiumArgs: ["--use-fake-device-for-media-stream=device-count=0"] });

  it("says no camera was found", async () => {
    const s = await openAddPanel(harness, true);
    await s.main.getByRole("button", { name: "Scan with camera" }).click();
    await expect.poll(() => s.main.locator(".scanner .problem").textContent()).toBe("No camera was found.");
    expect(await cameraTracks(s.main)).toEqual([]);
    expect(await s.main.getByRole("button", { name: "Scan with camera" }).isEnabled()).toBe(true);
  });
});
