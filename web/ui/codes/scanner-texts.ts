// The scanner's own sentences.
export const scannerTexts = {
  noCode: "No QR code was found in that picture. Try a sharper or larger one.",
  notPicture: "That file is not a picture this browser can read.",
  noCameraSupport: "This window cannot use a camera. Choose a picture of the QR code instead.",
  noCamera: "No camera was found.",
  notAllowed: "Corvanith was not allowed to use the camera. Choose a picture of the QR code instead.",
} as const;

/** The sentence for a refused camera request: no device, or any other refusal. */
export function cameraRefusal(error: unknown): string {
  const name = error instanceof Error || error instanceof DOMException ? error.name : "";
  return name === "NotFoundError" || name === "OverconstrainedError" || name === "DevicesNotFoundError"
    ? scannerTexts.noCamera
    : scannerTexts.notAllowed;
}
