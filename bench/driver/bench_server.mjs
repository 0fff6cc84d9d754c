// The loopback server of a bench run: it serves the bench page to the
// contenders that load it over http, and talks with the page of whichever
// contender runs now (its load report, its plan, marks and results).
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { monotonicUs } from './clock.mjs';
import { readBody } from './request_body.mjs';

const contentTypes = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.json': 'application/json' };

function deferred() {
  let resolve;
  const promise = new Promise((done) => {
    resolve = done;
  });
  return { promise, resolve };
}

// One contender's page, from its load to its last result. The plan is held
// back until the driver releases it, so that nothing runs while memory is read.
export class PageSession {
  constructor(plan, onMark) {
    this.plan = plan;
    this.onMark = onMark;
    this.results = new Map();
    this.loaded = deferred();
    this.done = deferred();
    this.planGate = deferred();
  }

  releasePlan() {
    this.planGate.resolve();
  }

  async handle(route, body, arrivedUs) {
    switch (route) {
      case '/loaded':
        this.loaded.resolve(arrivedUs);
        return {};
      case '/plan':
        await this.planGate.promise;
        return this.plan;
      case '/mark':
        return (await this.onMark(body.name)) || {};
      case '/result':
        this.results.set(body.name, body);
        return {};
      case '/done':
        this.done.resolve();
        return {};
      default:
        return null;
    }
  }
}

export async function startBenchServer({ port, pageDir }) {
  const pageFiles = new Set(fs.readdirSync(pageDir));
  let session = null;

  const server = http.createServer(async (request, response) => {
    const arrivedUs = monotonicUs();
    const reply = (status, type, content) => {
      response.writeHead(status, { 'Content-Type': type, 'Access-Control-Allow-Origin': '*', 'Cache-Control': 'no-store' });
      response.end(content);
    };
    try {
      const route = new URL(request.url, 'http://127.0.0.1').pathname;
      const file = route.slice(1);
      if (request.method === 'GET' && pageFiles.has(file)) {
        reply(200, contentTypes[path.extname(file)] || 'application/octet-stream', fs.readFileSync(path.join(pageDir, file)));
        return;
      }
      const text = request.method === 'POST' ? await readBody(request) : '';
      const answer = session ? await session.handle(route, text ? JSON.parse(text) : {}, arrivedUs) : null;
      if (answer === null) reply(404, 'text/plain', 'not here');
      else reply(200, 'application/json', JSON.stringify(answer));
    } catch (error) {
      reply(500, 'text/plain', String(error && error.stack ? error.stack : error));
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', (error) => reject(new Error(`the bench server cannot listen on 127.0.0.1:${port}: ${error.message}`)));
    server.listen(port, '127.0.0.1', resolve);
  });

  return {
    origin: `http://127.0.0.1:${port}`,
    attend(next) {
      session = next;
    },
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}
