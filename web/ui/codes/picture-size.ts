// How large a picked picture is drawn before it is searched for a QR code.
export const PICTURE_LIMIT = 1600;

/** The size that fits the longer side within the limit, never enlarged, to the nearest pixel. */
export function fitWithin(width: number, height: number, limit = PICTURE_LIMIT): { width: number; height: number } {
  const scale = Math.min(1, limit / Math.max(width, height, 1));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}
