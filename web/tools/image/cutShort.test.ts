import { deflateSync } from 'node:zlib';
import { describe, expect, it } from 'vitest';
import { chunkCrc } from './crc32';
import { cutShort } from './cutShort';
import { encodePng } from './pngWriter';

// Small JPEGs from libjpeg-turbo's cjpeg: baseline and progressive (16 × 16), and 48 × 32 with a restart
// marker after every block.
const JPEGS: Record<string, Buffer> = {
  baseline: Buffer.from(
    '/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAx' +
    'NDQ0Hyc5PTgyPC4zNDL/2wBDAQkJCQwLDBgNDRgyIRwhMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIy' +
    'MjIyMjIyMjL/wAARCAAQABADASIAAhEBAxEB/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUF' +
    'BAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVW' +
    'V1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi' +
    '4+Tl5ufo6erx8vP09fb3+Pn6/8QAHwEAAwEBAQEBAQEBAQAAAAAAAAECAwQFBgcICQoL/8QAtREAAgECBAQDBAcFBAQAAQJ3AAEC' +
    'AxEEBSExBhJBUQdhcRMiMoEIFEKRobHBCSMzUvAVYnLRChYkNOEl8RcYGRomJygpKjU2Nzg5OkNERUZHSElKU1RVVldYWVpjZGVm' +
    'Z2hpanN0dXZ3eHl6goOEhYaHiImKkpOUlZaXmJmaoqOkpaanqKmqsrO0tba3uLm6wsPExcbHyMnK0tPU1dbX2Nna4uPk5ebn6Onq' +
    '8vP09fb3+Pn6/9oADAMBAAIRAxEAPwDzLT9Bzj5K6nT/AA/nHyfpXS6ZoOcfJXY6Z4fzj5K8OnW+sGuQ59a2p//Z',
    'base64',
  ),
  progressive: Buffer.from(
    '/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAx' +
    'NDQ0Hyc5PTgyPC4zNDL/2wBDAQkJCQwLDBgNDRgyIRwhMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIy' +
    'MjIyMjIyMjL/wgARCAAQABADASIAAhEBAxEB/8QAFQABAQAAAAAAAAAAAAAAAAAABQb/xAAVAQEBAAAAAAAAAAAAAAAAAAACBP/a' +
    'AAwDAQACEAMQAAABmFUmYV//xAAWEAEBAQAAAAAAAAAAAAAAAAADAAT/2gAIAQEAAQUCMI88YR57/8QAFREBAQAAAAAAAAAAAAAA' +
    'AAAABAD/2gAIAQMBAT8BA+//xAAWEQEBAQAAAAAAAAAAAAAAAAACABP/2gAIAQIBAT8BL0v/xAAUEAEAAAAAAAAAAAAAAAAAAAAg' +
    '/9oACAEBAAY/Ah//xAAVEAEBAAAAAAAAAAAAAAAAAAAAYf/aAAgBAQABPyGKCaT/2gAMAwEAAgADAAAAEKf/xAAWEQEBAQAAAAAA' +
    'AAAAAAAAAAARACH/2gAIAQMBAT8QA2//xAAUEQEAAAAAAAAAAAAAAAAAAAAA/9oACAECAQE/EA//xAAWEAEBAQAAAAAAAAAAAAAA' +
    'AAARAMH/2gAIAQEAAT8QQqGZisX/2Q==',
    'base64',
  ),
  restarts: Buffer.from(
    '/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAA0JCgsKCA0LCgsODg0PEyAVExISEyccHhcgLikxMC4pLSwzOko+MzZGNywtQFdBRkxO' +
    'UlNSMj5aYVpQYEpRUk//2wBDAQ4ODhMREyYVFSZPNS01T09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09P' +
    'T09PT09PT0//wAARCAAgADADASIAAhEBAxEB/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUF' +
    'BAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVW' +
    'V1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi' +
    '4+Tl5ufo6erx8vP09fb3+Pn6/8QAHwEAAwEBAQEBAQEBAQAAAAAAAAECAwQFBgcICQoL/8QAtREAAgECBAQDBAcFBAQAAQJ3AAEC' +
    'AxEEBSExBhJBUQdhcRMiMoEIFEKRobHBCSMzUvAVYnLRChYkNOEl8RcYGRomJygpKjU2Nzg5OkNERUZHSElKU1RVVldYWVpjZGVm' +
    'Z2hpanN0dXZ3eHl6goOEhYaHiImKkpOUlZaXmJmaoqOkpaanqKmqsrO0tba3uLm6wsPExcbHyMnK0tPU1dbX2Nna4uPk5ebn6Onq' +
    '8vP09fb3+Pn6/90ABAAB/9oADAMBAAIRAxEAPwDgIrTParkdiAMtgCtC2tgF3EcCrMdt/G4yT0FdlFU1TUpK7Zz0sU77n//Q5RLR' +
    'P4ULfhU62i4+4oOfrWkttz8wzx0HAFTpb4+ntwK7JThtZfd/T/G53UMT5n//0cNLRRjKLj1xU4tAWG1R07D/APXWilr0AXGfb/Jq' +
    'dLfo2M8Vc6kbWtY+loYnzP/Spw237tV9TVlLfndgc8DjoKvxW/yLwcgfzqyltjscdPyrKNf3FZ9F/X33+Z8vRxJ//9OWO24wBx2H' +
    '9TU6W/OePT0//VWglsc8j8hU6W3GAK5ZV+iPOoYk/9TTS24wBgD2qdLfnIFaCW2MDH04qwltx0x0rzZVjahiT//Z',
    'base64',
  ),
};

/** A PNG chunk: length, type, data, CRC. */
function chunk(type: string, data: Uint8Array, crc?: number): Buffer {
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const bytes = Buffer.alloc(12 + data.length);
  bytes.writeUInt32BE(data.length, 0);
  body.copy(bytes, 4);
  bytes.writeUInt32BE(crc ?? chunkCrc(body), 8 + data.length);
  return bytes;
}

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const header = () => {
  const body = Buffer.alloc(13);
  body.writeUInt32BE(4, 0);
  body.writeUInt32BE(2, 4);
  body[8] = 8;
  body[9] = 2;
  return body;
};
const rows = deflateSync(Buffer.alloc(2 * (1 + 12), 7));

/** A 4 × 2 RGB PNG, its chunks given: what a chunk's damage does to the verdict. */
const png = (...chunks: Buffer[]) => Buffer.concat([SIGNATURE, ...chunks]);
const wholePng = () => png(chunk('IHDR', header()), chunk('tEXt', Buffer.from('Title\0x')), chunk('IDAT', rows), chunk('IEND', Buffer.alloc(0)));

/** `jpeg` with an APP1 segment after its start holding `inner`, as an EXIF thumbnail is held. */
function withThumbnail(jpeg: Buffer, inner: Buffer): Buffer {
  const payload = Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), inner]);
  const segment = Buffer.alloc(4);
  segment.writeUInt16BE(0xffe1, 0);
  segment.writeUInt16BE(payload.length + 2, 2);
  return Buffer.concat([jpeg.subarray(0, 2), segment, payload, jpeg.subarray(2)]);
}

describe('cutShort', () => {
  it.each(Object.entries(JPEGS))('takes the whole %s JPEG and refuses it cut after any byte', (_, jpeg) => {
    expect(cutShort(jpeg)).toBe(false);
    for (let length = 3; length < jpeg.length; length++) expect([length, cutShort(jpeg.subarray(0, length))]).toEqual([length, true]);
  });

  it('tells a JPEG with bytes after its end from one cut short and filled up with zeros', () => {
    const jpeg = JPEGS.baseline;
    expect(cutShort(Buffer.concat([jpeg, Buffer.from('trailing bytes')]))).toBe(false);
    const half = Math.floor(jpeg.length / 2);
    expect(cutShort(Buffer.concat([jpeg.subarray(0, half), Buffer.alloc(jpeg.length - half)]))).toBe(true);
  });

  it('does not take the end of an EXIF thumbnail for the end of the picture', () => {
    const jpeg = withThumbnail(JPEGS.progressive, JPEGS.baseline);
    expect(cutShort(jpeg)).toBe(false);
    expect(cutShort(jpeg.subarray(0, jpeg.length - 200))).toBe(true);
  });

  it('leaves a JPEG damaged inside to the decoder', () => {
    const damaged = Buffer.from(JPEGS.baseline);
    damaged[damaged.length - 40] ^= 0x55;
    expect(cutShort(damaged)).toBe(false);
  });

  it('takes a whole PNG and refuses it cut after any byte', async () => {
    const pixels = new Uint8ClampedArray(9 * 5 * 4).map((_, i) => (i * 37) % 256);
    const written = Buffer.from(await encodePng(pixels, 9, 5));
    expect(cutShort(written)).toBe(false);
    for (let length = 9; length < written.length; length++) expect([length, cutShort(written.subarray(0, length))]).toEqual([length, true]);
  });

  const damagedCrc = (type: string) => {
    const bytes = wholePng();
    const at = bytes.indexOf(type, 8, 'latin1');
    bytes[at + 4 + bytes.readUInt32BE(at - 4)] ^= 1;
    return bytes;
  };

  it.each([
    ['a whole PNG', wholePng(), false],
    ['bytes after IEND', Buffer.concat([wholePng(), Buffer.from('trailing')]), false],
    ['a wrong CRC on an ancillary chunk', damagedCrc('tEXt'), false],
    ['a wrong CRC on IHDR', damagedCrc('IHDR'), true],
    ['a wrong CRC on IDAT', damagedCrc('IDAT'), true],
    ['a wrong CRC on IEND', damagedCrc('IEND'), true],
    ['no IEND', png(chunk('IHDR', header()), chunk('IDAT', rows)), true],
    ['zeros after a cut', Buffer.concat([wholePng().subarray(0, 40), Buffer.alloc(40)]), true],
  ])('judges a PNG with %s', (_, bytes, refused) => {
    expect(cutShort(bytes)).toBe(refused);
  });

  it('leaves other files to the decoder', () => {
    expect(cutShort(Buffer.from('not a picture at all'))).toBe(false);
    expect(cutShort(Buffer.from('RIFF\0\0\0\0WEBPVP8 ', 'latin1'))).toBe(false);
    expect(cutShort(new Uint8Array(0))).toBe(false);
  });
});
