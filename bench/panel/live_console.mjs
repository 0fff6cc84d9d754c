// A live administration console, the kind whose pages never go still: tools
// in same-origin frames, one WebSocket carrying every tool's channel with a
// small message per channel each second, spinners for data that never comes,
// and a terminal redrawn every few seconds. Each of these patterns can be
// switched on alone (`?with=spinners,socket,terminal,frames`), so that a cost
// can be put down to one of them. Without frames the same panes sit in the top
// page. The console also opens a heavy tool on request: a new frame that loads
// a large bundle of modules and reports where its time went.
import { bundleSource, hashed, randomWords, runtimeSource } from './generate.mjs';

const kib = 1024;

export const consolePatterns = ['spinners', 'socket', 'terminal', 'frames'];
// Every channel the socket carries, one message each per second; the last two
// belong to tools that are open but hidden.
export const consoleChannels = ['metrics', 'accounts', 'journal', 'services', 'storage'];
const visibleTools = ['overview', 'accounts', 'terminal', 'journal'];
const hiddenTools = ['services', 'storage'];

const styles = `
body { margin: 0; font: 13px/1.4 'DejaVu Sans Mono', monospace; color: #1d2733; background: #f4f6f8; }
header { height: 36px; display: flex; align-items: center; gap: 16px; padding: 0 16px; background: #24313f; color: #fff; }
#panes { position: absolute; top: 36px; left: 0; right: 0; bottom: 0; display: grid; grid-template: 1fr 1fr / 1fr 1fr; gap: 4px; }
#panes > iframe, #panes > section { width: 100%; height: 100%; border: 0; background: #fff; overflow: hidden; }
#panes > .hidden { display: none; }
.pane { padding: 8px 12px; box-sizing: border-box; height: 100%; overflow: hidden; }
.metrics { display: grid; grid-template-columns: repeat(3, 1fr); gap: 8px; }
.metric { border: 1px solid #d8dee6; padding: 8px; }
.metric b { display: block; font-size: 20px; }
.spinner { display: inline-block; width: 40px; height: 40px; border: 4px solid #d8dee6; border-top-color: #2b6cb0;
  border-radius: 50%; animation: turn 0.8s linear infinite; vertical-align: middle; margin: 8px; }
.progress { height: 4px; overflow: hidden; background: #e2e8f0; position: relative; }
.progress::after { content: ''; position: absolute; left: 0; top: 0; bottom: 0; width: 30%; background: #2b6cb0;
  animation: slide 1.4s ease-in-out infinite; }
@keyframes turn { to { transform: rotate(360deg); } }
@keyframes slide { from { transform: translateX(-100%); } to { transform: translateX(340%); } }
table { border-collapse: collapse; width: 100%; }
td, th { border-bottom: 1px solid #e2e8f0; padding: 1px 6px; text-align: left; white-space: nowrap; }
pre { margin: 0; background: #111; color: #ddd; height: 100%; padding: 6px; box-sizing: border-box; }
.journal div { white-space: nowrap; }
`;

// One pane's content and what it does with its channel's messages. Runs in the
// top page (panes inline) or in a tool's frame, with `on` the channel's feed.
const paneSource = `
window.consolePanes = (() => {
  'use strict';
  const el = (tag, props = {}, children = []) => {
    const node = Object.assign(document.createElement(tag), props);
    node.append(...children);
    return node;
  };
  const spinners = (count) => Array.from({ length: count }, () => el('span', { className: 'spinner' }));
  const word = (n) => ['kalo', 'vemi', 'tarsen', 'quix', 'dorpel', 'unra', 'zobei'][n % 7];

  function overview(on, patterns) {
    const cells = ['cpu', 'memory', 'disk io', 'network', 'load', 'uptime'].map((name) => el('b', { textContent: '-' }));
    const metrics = el('div', { className: 'metrics' }, cells.map((cell, n) => el('div', { className: 'metric' },
      [['cpu', 'memory', 'disk io', 'network', 'load', 'uptime'][n], cell])));
    const waiting = patterns.has('spinners')
      ? [el('div', { className: 'progress' }), el('p', {}, ['Loading health checks', ...spinners(3)])]
      : [el('p', { textContent: 'Health checks: none' })];
    on((message) => { message.values.forEach((value, n) => { cells[n % cells.length].textContent = String(value); }); });
    return el('div', { className: 'pane' }, [el('h3', { textContent: 'Overview' }), metrics, ...waiting]);
  }

  function accounts(on, patterns) {
    const body = el('tbody');
    const seen = [];
    for (let n = 0; n < 40; n += 1) {
      const cell = el('td', { textContent: 'never' });
      seen.push(cell);
      body.append(el('tr', {}, [el('td', { textContent: String(n + 1) }), el('td', { textContent: word(n) + '-' + word(n * 3) }),
        el('td', { textContent: word(n * 5) + '@kelva.io' }), cell]));
    }
    const head = el('thead', {}, [el('tr', {}, ['#', 'name', 'mail', 'last seen'].map((title) => el('th', { textContent: title })))]);
    on((message) => { seen[message.seq % seen.length].textContent = 'seq ' + message.seq; });
    const extra = patterns.has('spinners') ? [el('p', {}, ['Groups', ...spinners(1)])] : [];
    return el('div', { className: 'pane' }, [el('h3', { textContent: 'Accounts' }), ...extra, el('table', {}, [head, body])]);
  }

  function terminal(on, patterns) {
    const screen = el('pre');
    let frame = 0;
    const draw = () => {
      frame += 1;
      const lines = [];
      for (let row = 0; row < 30; row += 1) {
        lines.push(('  ' + (row + 1)).slice(-3) + ' ' + word(row + frame).repeat(4) + ' ' + (frame * 31 + row * 7) % 1000 + '%'
          + ' ' + word(row * frame).padEnd(12, '.') + ' ' + new Date(1798761600000 + frame * 3000).toISOString());
      }
      screen.textContent = lines.join('\\n');
    };
    draw();
    if (patterns.has('terminal')) setInterval(draw, 3000);
    on(() => {});
    return el('div', { className: 'pane', style: 'padding: 0' }, [screen]);
  }

  function journal(on) {
    const list = el('div', { className: 'journal' });
    on((message) => {
      list.prepend(el('div', { textContent: message.seq + ' ' + word(message.seq) + '.service: ' + message.text }));
      while (list.childElementCount > 60) list.lastChild.remove();
    });
    return el('div', { className: 'pane' }, [el('h3', { textContent: 'Journal' }), list]);
  }

  // A hidden tool: open, fed by its channel, never shown, waiting for its data too.
  function quiet(title) {
    return (on, patterns) => {
      const count = el('span', { textContent: '0' });
      on((message) => { count.textContent = String(message.seq); });
      const waiting = patterns.has('spinners') ? [el('p', {}, ['Loading', ...spinners(2)])] : [];
      return el('div', { className: 'pane' }, [el('h3', { textContent: title }), count, ...waiting]);
    };
  }

  return { overview, accounts, terminal, journal, services: quiet('Services'), storage: quiet('Storage') };
})();
`;

const channelOf = { overview: 'metrics', accounts: 'accounts', terminal: null, journal: 'journal', services: 'services', storage: 'storage' };

// The top page: the header, the panes (inline or in frames), the one socket
// that feeds them all, and the marks the bench reads.
const consoleSource = `
(() => {
  'use strict';
  const patterns = new Set(new URLSearchParams(location.search).get('with').split(',').filter(Boolean));
  const channelOf = ${JSON.stringify(channelOf)};
  const visible = ${JSON.stringify(visibleTools)};
  const hidden = ${JSON.stringify(hiddenTools)};
  const panes = document.getElementById('panes');
  const feeds = new Map();
  const frames = [];
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const post = (route, body) => fetch(route, { method: 'POST', body: JSON.stringify(body), cache: 'no-store' }).then((reply) => reply.json());

  function feed(channel, message) {
    const handler = feeds.get(channel);
    if (handler) handler(message);
    for (const tool of frames) if (tool.channel === channel) tool.window.postMessage(message, location.origin);
  }

  const loads = [];
  for (const name of [...visible, ...hidden]) {
    const shown = visible.includes(name);
    if (patterns.has('frames')) {
      const tool = document.createElement('iframe');
      tool.src = '/console/tool.html?name=' + name + '&with=' + [...patterns].join(',');
      tool.className = shown ? '' : 'hidden';
      loads.push(new Promise((resolve) => tool.addEventListener('load', resolve, { once: true })));
      panes.append(tool);
      frames.push({ channel: channelOf[name], window: tool.contentWindow });
    } else {
      const section = document.createElement('section');
      section.className = shown ? '' : 'hidden';
      section.append(window.consolePanes[name]((handler) => { if (channelOf[name]) feeds.set(channelOf[name], handler); }, patterns));
      panes.append(section);
    }
  }

  function openSocket() {
    if (!patterns.has('socket')) return Promise.resolve();
    return new Promise((resolve, reject) => {
      const socket = new WebSocket('wss://' + location.host + '/console/socket');
      socket.onmessage = (event) => {
        const message = JSON.parse(event.data);
        feed(message.channel, message);
        resolve();
      };
      socket.onerror = () => reject(new Error('the console socket failed'));
    });
  }

  // The heavy tool: a new frame whose page loads a large bundle of modules.
  function openHeavy() {
    const tool = document.createElement('iframe');
    const openedAt = performance.timeOrigin + performance.now();
    tool.src = '/console/heavy.html?opened=' + openedAt;
    tool.style.cssText = 'position: absolute; inset: 36px 0 0 0; width: 100%; height: calc(100% - 36px); border: 0; background: #fff';
    document.body.append(tool);
  }
  window.addEventListener('message', (event) => {
    if (event.origin === location.origin && event.data && event.data.heavyFigures) {
      post('/bench/usable', { pageMs: event.data.heavyFigures.totalMs, detail: event.data.heavyFigures })
        .then((next) => { if (next.action === 'heavy') location.reload(); });
    }
  });

  async function start() {
    await Promise.all([Promise.all(loads), openSocket()]);
    await frame();
    await frame();
    const next = await post('/bench/usable', { pageMs: performance.now() });
    if (next.action === 'heavy') openHeavy();
  }
  start().catch((error) => fetch('/bench/failed', { method: 'POST', body: String(error && error.stack || error) }));
})();
`;

// A tool's frame: its pane, fed by the top page's messages on its channel.
const toolSource = `
(() => {
  'use strict';
  const query = new URLSearchParams(location.search);
  const patterns = new Set(query.get('with').split(',').filter(Boolean));
  let handler = () => {};
  window.addEventListener('message', (event) => { if (event.origin === location.origin) handler(event.data); });
  document.body.append(window.consolePanes[query.get('name')]((next) => { handler = next; }, patterns));
})();
`;

// The heavy tool's own code, after the bundle's modules: it runs every module,
// builds its page and, two frames later, tells the top page where the time went.
const heavyAppSource = `
(() => {
  'use strict';
  const bundleDefined = performance.now();
  const now = () => performance.timeOrigin + performance.now();
  const opened = Number(new URLSearchParams(location.search).get('opened'));
  const panel = window.__panel;
  const modules = panel.names().map(panel.require);
  const modulesRun = performance.now();
  const body = document.createElement('tbody');
  for (let n = 0; n < 300; n += 1) {
    const module = modules[n % modules.length];
    const row = body.insertRow();
    for (const value of [n, module.format(n * 37, 'MB'), Object.keys(module.labels)[n % 12], module.validate({}).length]) {
      row.insertCell().textContent = String(value);
    }
  }
  const table = document.createElement('table');
  table.append(body);
  document.body.append(table);
  const built = performance.now();
  requestAnimationFrame(() => requestAnimationFrame(() => {
    const painted = performance.now();
    const origin = performance.timeOrigin - opened;
    const page = performance.getEntriesByType('navigation')[0];
    const bundle = performance.getEntriesByType('resource').find((entry) => entry.name.includes('/assets/heavy.'));
    parent.postMessage({ heavyFigures: {
      totalMs: now() - opened,
      // From the top page's request to the frame's navigation start.
      frameStartMs: origin,
      documentMs: page.responseEnd - page.startTime,
      // From the document's arrival to its first own script: the parser, and
      // whatever the engine or the program runs in the frame before the page.
      beforeFirstScriptMs: window.__heavyFirstScript - page.responseEnd,
      bundleFetchMs: bundle ? bundle.responseEnd - bundle.startTime : NaN,
      bundleTransferBytes: bundle ? bundle.transferSize : NaN,
      // From the bundle's arrival to its first statement: compilation.
      compileMs: bundle ? window.__heavyBundleStart - bundle.responseEnd : NaN,
      defineMs: bundleDefined - window.__heavyBundleStart,
      runModulesMs: modulesRun - bundleDefined,
      buildMs: built - modulesRun,
      paintMs: painted - built,
      modules: modules.length,
    } }, location.origin);
  }));
})();
`;

function page(title, head, body) {
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>${title}</title>
${head}
</head>
<body>
${body}
</body>
</html>
`;
}

// Adds the console's routes through `add(route, type, body, cache)`, as the panel's own.
export function addConsole(add) {
  const random = randomWords(2027);
  const style = add(hashed('console', 'css', styles), 'text/css', styles, 'immutable');
  const panes = add(hashed('console-panes', 'js', paneSource), 'text/javascript', paneSource, 'immutable');
  const top = add(hashed('console', 'js', consoleSource), 'text/javascript', consoleSource, 'immutable');
  const tool = add(hashed('console-tool', 'js', toolSource), 'text/javascript', toolSource, 'immutable');
  const heavySource = `window.__heavyBundleStart = performance.now();\n${runtimeSource}`
    + `${bundleSource(random, 'heavy', 1600 * kib)}${heavyAppSource}`;
  const heavy = add(hashed('heavy', 'js', heavySource), 'text/javascript', heavySource, 'immutable');
  const styleLink = `<link rel="stylesheet" href="${style}">`;
  add('/console/index.html', 'text/html; charset=utf-8', page('Console', styleLink,
    `<header><b>Console</b><span>${visibleTools.join(' · ')}</span></header>\n<div id="panes"></div>\n`
    + `<script src="${panes}"></script>\n<script src="${top}"></script>`), 'revalidate');
  add('/console/tool.html', 'text/html; charset=utf-8', page('Tool', styleLink,
    `<script src="${panes}"></script>\n<script src="${tool}"></script>`), 'revalidate');
  add('/console/heavy.html', 'text/html; charset=utf-8', page('Heavy tool',
    `${styleLink}\n<script>window.__heavyFirstScript = performance.now();</script>`,
    `<h3>Heavy tool</h3>\n<script src="${heavy}"></script>`), 'revalidate');
}
