/**
 * A web site on 127.0.0.1 (a free port) for the real-window tests: it answers fixed pages by path and
 * writes down the address of every request it gets, in order.
 *
 *   const site = await startStandInSite({
 *     '/frame': '<title>frame</title>',
 *     '/file': { body: 'data', headers: { 'Content-Disposition': 'attachment; filename="a.txt"' } },
 *   });
 *   site.origin      // http://127.0.0.1:<port>
 *   site.requests    // ['/frame', '/report?bridge=undefined', ...]
 *   await site.close();
 */
import { createServer } from 'node:http';

export interface StandInSite {
  origin: string;
  requests: string[];
  close(): Promise<void>;
}

/** What the site answers at a path: an HTML page, or a body with headers of its own beside the defaults. */
export type StandInAnswer = string | { body: string; headers: Record<string, string> };

export async function startStandInSite(pages: Record<string, StandInAnswer>): Promise<StandInSite> {
  const requests: string[] = [];
  const server = createServer((request, response) => {
    const address = request.url ?? '/';
    requests.push(address);
    const page = pages[new URL(address, 'http://127.0.0.1').pathname];
    const answer = typeof page === 'string' ? { body: page, headers: {} } : page;
    response.writeHead(answer === undefined ? 404 : 200, {
      'Content-Type': 'text/html; charset=utf-8',
      'Cache-Control': 'no-store',
      ...answer?.headers,
    });
    response.end(answer?.body ?? 'not found');
  });
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  return {
    origin: `http://127.0.0.1:${port}`,
    requests,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
