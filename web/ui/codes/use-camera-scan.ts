// The camera half of the scanner: opens the rear camera, reads a frame every 250 ms after the
// last attempt ends, and stops every track on a result, on Stop and when the scanner goes away.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { decodeDrawn } from "./read-pixels";
import { cameraRefusal, scannerTexts } from "./scanner-texts";

export const FRAME_GAP_MS = 250;

export interface CameraScan {
  stream: MediaStream | null;
  attach: (video: HTMLVideoElement | null) => void;
  start: () => Promise<void>;
  stop: () => void;
}

export function useCameraScan(onText: (text: string) => void, setProblem: (text: string | null) => void): CameraScan {
  const [stream, setStream] = useState<MediaStream | null>(null);
  const streamRef = useRef<MediaStream | null>(null);
  const videoRef = useRef<HTMLVideoElement | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const alive = useRef(true);
  const onTextRef = useRef(onText);
  onTextRef.current = onText;

  const stop = useCallback(() => {
    clearTimeout(timer.current);
    timer.current = undefined;
    streamRef.current?.getTracks().forEach((track) => track.stop());
    streamRef.current = null;
    setStream(null);
  }, []);

  const attempt = useCallback(() => {
    timer.current = undefined;
    const video = videoRef.current;
    if (!streamRef.current) return;
    if (video && video.videoWidth > 0 && video.videoHeight > 0) {
      const text = decodeDrawn(video, video.videoWidth, video.videoHeight);
      if (text !== null) {
        stop();
        onTextRef.current(text);
        return;
      }
    }
    timer.current = setTimeout(attempt, FRAME_GAP_MS);
  }, [stop]);

  const start = useCallback(async () => {
    setProblem(null);
    const media = typeof navigator === "undefined" ? undefined : navigator.mediaDevices;
    if (!media || typeof media.getUserMedia !== "function") {
      setProblem(scannerTexts.noCameraSupport);
      return;
    }
    try {
      const opened = await media.getUserMedia({ video: { facingMode: { ideal: "environment" } }, audio: false });
      stop();
      // The scanner may have closed while the user was answering the permission question.
      if (!alive.current) {
        opened.getTracks().forEach((track) => track.stop());
        return;
      }
      streamRef.current = opened;
      setStream(opened);
    } catch (error) {
      setProblem(cameraRefusal(error));
    }
  }, [setProblem, stop]);

  const attach = useCallback(
    (video: HTMLVideoElement | null) => {
      videoRef.current = video;
      if (video && streamRef.current && video.srcObject !== streamRef.current) {
        video.srcObject = streamRef.current;
        void video.play().catch(() => undefined);
        clearTimeout(timer.current);
        timer.current = setTimeout(attempt, 0);
      }
    },
    [attempt],
  );

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      stop();
    };
  }, [stop]);
  return { stream, attach, start, stop };
}
