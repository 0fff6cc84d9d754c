// The test origins: https on 443 and 8443 with the test CA's certificate, and
// plain http on 80. Every host name in the hosts file reaches them.
import { readFileSync } from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import path from 'node:path';

import { certificateDir } from './environment.mjs';
import { pageFor } from './pages.mjs';

function servePage(request, response) {
  const body = pageFor(new URL(request.url, 'http://unused').pathname);
  response.writeHead(body === null ? 404 : 200, {
    'content-type': 'text/html; charset=utf-8',
    'cache-control': 'no-store',
  });
  response.end(body ?? 'not found');
}

function listen(server, port) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

// `handlers` answer paths of a test's own, by pathname: (request, response, url).
export async function startOrigins({ handlers = {} } = {}) {
  const serve = (request, response) => {
    const url = new URL(request.url, `https://${request.headers.host ?? 'unused'}`);
    const handler = handlers[url.pathname];
    if (handler) handler(request, response, url);
    else servePage(request, response);
  };
  const dir = certificateDir();
  const tls = { key: readFileSync(path.join(dir, 'server.key')), cert: readFileSync(path.join(dir, 'server.crt')) };
  const servers = [];
  try {
    servers.push(await listen(https.createServer(tls, serve), 443));
    servers.push(await listen(https.createServer(tls, serve), 8443));
    servers.push(await listen(http.createServer(serve), 80));
  } catch (error) {
    await stopAll(servers);
    throw error;
  }
  return { stop: () => stopAll(servers) };
}

async function stopAll(servers) {
  await Promise.all(
    servers.map(
      (server) =>
        new Promise((resolve) => {
          server.close(resolve);
          server.closeAllConnections();
        }),
    ),
  );
}
