// The Codes tab and the QR reading it uses.
export { CodesTab } from "./CodesTab";
export { QrScanner, type QrScannerProps } from "./QrScanner";
export { decodeQr } from "./decode-qr";
