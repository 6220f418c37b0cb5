// The CRC-32 that PNG chunks carry (ISO 3309, polynomial 0xedb88320), for the PNG writer and reader.

let crcTable: Int32Array | undefined;

/**
 * Carries the running CRC `crc` over `bytes`: start from -1 (the default) and give the result with its
 * bits inverted, `(crc32(bytes) ^ -1) >>> 0`, as the CRC a PNG chunk ends with.
 */
export function crc32(bytes: Uint8Array, crc = -1): number {
  if (!crcTable) {
    crcTable = new Int32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c;
    }
  }
  const table = crcTable;
  for (let i = 0; i < bytes.length; i++) crc = table[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return crc;
}

/** The CRC a PNG chunk carries for its type and data, `bytes`. */
export const chunkCrc = (bytes: Uint8Array): number => (crc32(bytes) ^ -1) >>> 0;
