// The panel's https server (TLS 1.3 only; HTTP/2 or HTTP/1.1 as the client
// offers), run as a process of its own so that it can sit in another network
// namespace behind the delayed link. It serves the generated panel with the
// caching a real panel has and takes the page's "usable" mark: each mark is a
// JSON line on stdout with the server's receipt time (CLOCK_MONOTONIC, shared
// by every namespace) and what the load fetched; the reply waits for a line
// `next <action>` on stdin (stay, timer or reload), which the page then does;
// `reset` starts a new run.
// Usage: panel_server.mjs --cert FILE --key FILE --host ADDRESS --port N
import http2 from 'node:http2';
import fs from 'node:fs';
import readline from 'node:readline';
import { parseArgs } from 'node:util';
import { monotonicUs } from '../driver/clock.mjs';
import { readBody } from '../driver/request_body.mjs';
import { serveConsoleSocket } from './console_socket.mjs';
import { generatePanel } from './generate.mjs';

const { values: options } = parseArgs({
  options: { cert: { type: 'string' }, key: { type: 'string' }, host: { type: 'string' }, port: { type: 'string' } },
});
const files = generatePanel();
const etags = new Map([...files].map(([route, file]) => [route, `"${file.body.length.toString(16)}-${route.length}"`]));
const cacheHeaders = {
  immutable: 'public, max-age=31536000, immutable',
  revalidate: 'no-cache',
  none: 'no-store',
};

const emit = (event) => process.stdout.write(`${JSON.stringify(event)}\n`);

// What the page fetched since the last mark, to show that a warm load came from the cache.
let load = { requests: 0, notModified: 0, bytes: 0 };
const waiting = [];

const readMark = (request) => readBody(request, { limit: 1e6 });

async function handle(request, response) {
  const receivedUs = monotonicUs();
  const route = new URL(request.url, 'https://panel.kelva.io').pathname;
  if (request.method === 'POST' && route === '/bench/usable') {
    const body = JSON.parse(await readMark(request));
    emit({ event: 'usable', receivedUs, pageMs: body.pageMs, detail: body.detail, protocol: request.httpVersion, ...load });
    load = { requests: 0, notModified: 0, bytes: 0 };
    const action = await new Promise((resolve) => waiting.push(resolve));
    response.writeHead(200, { 'content-type': 'application/json', 'cache-control': 'no-store' });
    response.end(JSON.stringify({ action }));
    return;
  }
  if (request.method === 'POST' && route === '/bench/failed') {
    emit({ event: 'failed', text: (await readMark(request)).slice(0, 4000) });
    response.writeHead(204);
    response.end();
    return;
  }
  const file = files.get(route === '/' ? '/index.html' : route);
  if (request.method !== 'GET' || !file) {
    response.writeHead(404, { 'content-type': 'text/plain' });
    response.end('not here');
    return;
  }
  load.requests += 1;
  const etag = etags.get(route === '/' ? '/index.html' : route);
  const headers = { 'content-type': file.type, 'cache-control': cacheHeaders[file.cache], etag, vary: 'accept-encoding' };
  if (file.cache !== 'none' && request.headers['if-none-match'] === etag) {
    load.notModified += 1;
    response.writeHead(304, headers);
    response.end();
    return;
  }
  const gzip = file.gzip && /\bgzip\b/.test(request.headers['accept-encoding'] || '');
  const body = gzip ? file.gzip : file.body;
  if (gzip) headers['content-encoding'] = 'gzip';
  headers['content-length'] = body.length;
  load.bytes += body.length;
  response.writeHead(200, headers);
  response.end(body);
}

const server = http2.createSecureServer({
  cert: fs.readFileSync(options.cert),
  key: fs.readFileSync(options.key),
  allowHTTP1: true,
  minVersion: 'TLSv1.3',
});
server.on('upgrade', (request, socket) => {
  if (new URL(request.url, 'https://panel.kelva.io').pathname === '/console/socket') serveConsoleSocket(request, socket);
  else socket.end('HTTP/1.1 404 Not Found\r\n\r\n');
});
server.on('request', (request, response) => {
  handle(request, response).catch((error) => {
    emit({ event: 'failed', text: String(error && error.stack ? error.stack : error) });
    if (!response.headersSent) response.writeHead(500);
    response.end();
  });
});

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  const [command, action] = line.trim().split(/\s+/);
  if (command === 'next' && waiting.length > 0) waiting.shift()(action);
  // A new run: a page of the run before may still wait for its reply.
  if (command === 'reset') {
    for (const resolve of waiting.splice(0)) resolve('stay');
    load = { requests: 0, notModified: 0, bytes: 0 };
  }
});
process.stdin.on('end', () => process.exit(0));

server.listen(Number(options.port), options.host, () => emit({ event: 'listening', port: server.address().port }));
