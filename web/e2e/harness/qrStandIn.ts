/**
 * A stand-in for the outside QR-code image service on 127.0.0.1 at a free port, for page and real-window
 * tests. It answers every GET with a small JPEG and permissive CORS headers, and can be switched to
 * answer with a picture of the size the request asks for, as the real service does, to answer 500, to
 * hang without answering, or to refuse connections:
 *
 *   const service = await startQrStandIn();
 *   // point the page at service.origin (see serviceAddress in web/shell/serviceAddress.ts)
 *   service.setMode('error');             // 'ok' | 'sized' | 'error' | 'hang' | 'refuse'
 *   service.requests                      // request paths with their queries, in order
 *   await service.close();
 */
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import { samplePng } from './imageFiles';

/** A 32 × 32 grey checkerboard as a baseline JPEG (252 bytes). */
export const STAND_IN_JPEG = Buffer.from(
  '/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAUDBAQEAwUEBAQFBQUGBwwIBwcHBw8LCwkMEQ8SEhEPERETFhwXExQaFRERGCEYGh0dHx8fExci' +
    'JCIeJBweHx7/wAALCAAgACABAREA/8QAFwABAQEBAAAAAAAAAAAAAAAAAAUEBv/EACYQAAEBBAoDAAAAAAAAAAAAAAABAgMEBQYREhY2VIKj' +
    'stETITH/2gAIAQEAAD8A6gAl0sw/E6OaFQAl0sw/E6OaFQAl0sw/E6OaC8Moze230LwyjN7bfQvDKM3tt9GSbTCDmsvewEA+80S9qsMWVZrq' +
    'VFX2qInxFP/Z',
  'base64',
);

export type StandInMode = 'ok' | 'sized' | 'error' | 'hang' | 'refuse';

export interface QrStandIn {
  /** "http://127.0.0.1:<port>" */
  origin: string;
  /** The path and query of every request answered or held so far, in order. */
  requests: string[];
  setMode(mode: StandInMode): Promise<void>;
  close(): Promise<void>;
}

const CORS = { 'Access-Control-Allow-Origin': '*', 'Cache-Control': 'no-store' };

export async function startQrStandIn(): Promise<QrStandIn> {
  let mode: StandInMode = 'ok';
  const requests: string[] = [];
  const server = createServer((request: IncomingMessage, response: ServerResponse) => {
    requests.push(request.url ?? '');
    if (mode === 'hang') return; // held open until the server closes
    if (mode === 'error') {
      response.writeHead(500, { ...CORS, 'Content-Type': 'text/html' }).end('<h1>500 Internal Server Error</h1>');
      return;
    }
    if (mode === 'sized') {
      // The "size" key reads "200x200": a PNG of that many pixels.
      const [width, height] = (new URL(request.url ?? '/', 'http://stand-in').searchParams.get('size') ?? '200x200')
        .split('x')
        .map(Number);
      const picture = samplePng(width, height);
      response.writeHead(200, { ...CORS, 'Content-Type': 'image/png', 'Content-Length': picture.length }).end(picture);
      return;
    }
    response.writeHead(200, { ...CORS, 'Content-Type': 'image/jpeg', 'Content-Length': STAND_IN_JPEG.length });
    response.end(STAND_IN_JPEG);
  });

  const listen = (port: number) =>
    new Promise<number>((resolve, reject) => {
      server.once('error', reject);
      server.listen(port, '127.0.0.1', () => {
        server.off('error', reject);
        const address = server.address();
        resolve(typeof address === 'object' && address ? address.port : 0);
      });
    });
  const stop = () =>
    new Promise<void>((resolve) => {
      server.close(() => resolve());
      server.closeAllConnections();
    });

  const port = await listen(0);
  return {
    origin: `http://127.0.0.1:${port}`,
    requests,
    async setMode(next) {
      // Refusing means nothing listens on the port; leaving that mode listens on the same port again.
      if (next === 'refuse' && mode !== 'refuse') await stop();
      if (next !== 'refuse' && mode === 'refuse') await listen(port);
      mode = next;
    },
    async close() {
      if (mode !== 'refuse') await stop();
    },
  };
}
