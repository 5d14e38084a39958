// Reads a QR code from the camera or from a chosen picture and hands its text on once.
import { useRef, useState } from "preact/hooks";
import { fitWithin } from "../picture-size";
import { decodeDrawn } from "../read-pixels";
import { scannerTexts } from "../scanner-texts";
import { useCameraScan } from "../use-camera-scan";

export interface QrScannerProps {
  onText: (text: string) => void;
  page: "desktop";
}

async function readPicture(file: File): Promise<string | null | "unreadable"> {
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file);
  } catch {
    return "unreadable";
  }
  try {
    const size = fitWithin(bitmap.width, bitmap.height);
    return decodeDrawn(bitmap, size.width, size.height);
  } finally {
    bitmap.close();
  }
}

export function QrScanner({ onText }: QrScannerProps) {
  const [problem, setProblem] = useState<string | null>(null);
  const picker = useRef<HTMLInputElement>(null);
  const camera = useCameraScan(onText, setProblem);

  const picked = async (input: HTMLInputElement) => {
    const file = input.files?.[0];
    input.value = "";
    if (!file) return;
    setProblem(null);
    const text = await readPicture(file);
    if (text === "unreadable") setProblem(scannerTexts.notPicture);
    else if (text === null) setProblem(scannerTexts.noCode);
    else onText(text);
  };

  return (
    <div class="scanner">
      {problem !== null && (
        <p class="problem small" role="alert">
          {problem}
        </p>
      )}
      {camera.stream ? (
        <div class="scanner-live">
          <video ref={camera.attach} class="scanner-video" muted playsInline autoPlay aria-label="Camera" />
          <p class="muted small">Hold the QR code in front of the camera.</p>
          <button type="button" class="link" onClick={camera.stop}>
            Stop camera
          </button>
        </div>
      ) : (
        <div class="row scanner-idle">
          <button type="button" class="secondary" onClick={() => void camera.start()}>
            Scan with camera
          </button>
          <button type="button" class="link" onClick={() => picker.current?.click()}>
            Choose a picture of the QR code
          </button>
          <input
            ref={picker}
            type="file"
            accept="image/*"
            hidden
            onChange={(event) => void picked(event.currentTarget)}
          />
        </div>
      )}
    </div>
  );
}
