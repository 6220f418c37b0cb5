// A stand-in for the outside quote service on 127.0.0.1, for page and real-window tests. It answers
// "/api/yl1/<n>.json" in the way the test switches it to, allows the page's origin to read the answer,
// and writes down every request.
//
//   const service = await startStandInQuoteService('tollen://localhost');
//   service.answer = { kind: 'json', body: { content: '…' } };
//   … service.requests …
//   await service.close();
import { createServer, type ServerResponse } from 'node:http';
import type { AddressInfo, Socket } from 'node:net';

export type StandInAnswer =
  /** 200 with this value as JSON. */
  | { kind: 'json'; body: unknown }
  /** 200 with this text as the body (not JSON). */
  | { kind: 'text'; body: string }
  /** This status with an empty object as body. */
  | { kind: 'status'; status: number }
  /** 200 with a quote, sent only after `delayMs`. */
  | { kind: 'late'; delayMs: number; body: unknown }
  /** 200 and the headers, the start of a body, then nothing more. */
  | { kind: 'stall' };

export interface StandInQuoteService {
  /** "http://127.0.0.1:<port>", the value to give the page as the quote service's address. */
  address: string;
  /** The answer to the next requests; switch it between tests. */
  answer: StandInAnswer;
  /** Paths asked for so far, in order. */
  requests: string[];
  /** Late answers whose time has come: sent, or dropped because the page had given up the request. */
  lateAnswersDue: number;
  close: () => Promise<void>;
}

/** Starts the stand-in on a free port; `origin` is the page origin allowed to read its answers. */
export async function startStandInQuoteService(origin: string): Promise<StandInQuoteService> {
  const sockets = new Set<Socket>();
  const timers = new Set<NodeJS.Timeout>();
  const service: StandInQuoteService = {
    address: '',
    answer: { kind: 'json', body: { content: '默认的一句话。' } },
    requests: [],
    lateAnswersDue: 0,
    close: async () => {
      for (const timer of timers) clearTimeout(timer);
      for (const socket of sockets) socket.destroy();
      await new Promise<void>((resolve) => server.close(() => resolve()));
    },
  };
  const send = (response: ServerResponse, status: number, body: string) => {
    response.writeHead(status, {
      'Content-Type': 'application/json; charset=utf-8',
      'Access-Control-Allow-Origin': origin,
      'Cache-Control': 'no-store',
    });
    response.end(body);
  };
  const server = createServer((request, response) => {
    service.requests.push(request.url ?? '');
    if (!/^\/api\/yl1\/(0|[1-9]\d{0,3})\.json$/.test(request.url ?? '')) {
      send(response, 404, '{}');
      return;
    }
    const answer = service.answer;
    switch (answer.kind) {
      case 'json':
        send(response, 200, JSON.stringify(answer.body));
        break;
      case 'text':
        send(response, 200, answer.body);
        break;
      case 'status':
        send(response, answer.status, '{}');
        break;
      case 'late': {
        const timer = setTimeout(() => {
          timers.delete(timer);
          service.lateAnswersDue += 1;
          if (!response.destroyed) send(response, 200, JSON.stringify(answer.body));
        }, answer.delayMs);
        timers.add(timer);
        break;
      }
      case 'stall':
        response.writeHead(200, {
          'Content-Type': 'application/json; charset=utf-8',
          'Access-Control-Allow-Origin': origin,
        });
        response.flushHeaders();
        response.write('{"content": "');
        break;
    }
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  service.address = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return service;
}

/** An address on 127.0.0.1 where nothing listens, so a request to it is refused. */
export async function refusedAddress(): Promise<string> {
  const server = createServer();
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  await new Promise<void>((resolve) => server.close(() => resolve()));
  return `http://127.0.0.1:${port}`;
}
