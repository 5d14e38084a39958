/** Thrown for any payload that does not read as protocol-buffers wire format. */
export class DamagedPayload extends Error {}

export type WireValue = { wire: 0; value: bigint } | { wire: 2; bytes: Uint8Array };

export interface WireField {
  number: bigint;
  field: WireValue;
}

/**
 * Reads a varint of at most ten bytes, seven bits at a time, least significant group first.
 * Ten bytes are needed for every negative integer (protobuf sign-extends them to 64 bits), so
 * only an eleventh byte, or the end of the data, is a fault. Bigint keeps all 64 bits exact.
 */
export function readVarint(bytes: Uint8Array, start: number): { value: bigint; next: number } {
  let value = 0n;
  let at = start;
  for (let count = 0; count < 10; count++) {
    if (at >= bytes.length) throw new DamagedPayload();
    const byte = bytes[at++]!;
    value |= BigInt(byte & 0x7f) << BigInt(7 * count);
    if ((byte & 0x80) === 0) return { value: BigInt.asUintN(64, value), next: at };
  }
  throw new DamagedPayload();
}

/** Every field of one message, in order; fixed-width fields (wire types 1 and 5) are skipped. */
export function readFields(bytes: Uint8Array): WireField[] {
  const fields: WireField[] = [];
  let at = 0;
  while (at < bytes.length) {
    const key = readVarint(bytes, at);
    at = key.next;
    const number = key.value >> 3n;
    const wire = Number(key.value & 7n);
    if (wire === 0) {
      const v = readVarint(bytes, at);
      at = v.next;
      fields.push({ number, field: { wire: 0, value: v.value } });
    } else if (wire === 2) {
      const length = readVarint(bytes, at);
      at = length.next;
      if (length.value > BigInt(bytes.length - at)) throw new DamagedPayload();
      const end = at + Number(length.value);
      fields.push({ number, field: { wire: 2, bytes: bytes.subarray(at, end) } });
      at = end;
    } else if (wire === 1 || wire === 5) {
      at += wire === 1 ? 8 : 4;
      if (at > bytes.length) throw new DamagedPayload();
    } else {
      throw new DamagedPayload();
    }
  }
  return fields;
}
