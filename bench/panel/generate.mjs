// The test panel of real weight: a single-page application of about 2.5 MB
// of script in a handful of bundles, 200 KB of styles, a web font and small
// icons, about 30 requests in all. Its bundles carry hashed names and are
// cached for a year; the page itself and its data are not. The same seed
// gives the same panel, so cold and warm runs fetch the same bytes.
import crypto from 'node:crypto';
import fs from 'node:fs';
import zlib from 'node:zlib';
import { addConsole } from './live_console.mjs';

const fontSource = '/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf';
const kib = 1024;

// Small deterministic generator, so that the code does not compress to nothing.
export function randomWords(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state;
  };
  const syllables = ['ka', 'lo', 've', 'mi', 'tar', 'sen', 'qu', 'ix', 'dor', 'pel', 'un', 'ra', 'zo', 'bei', 'ful'];
  return {
    int: (limit) => next() % limit,
    word: () => {
      let text = '';
      for (let count = 2 + (next() % 3); count > 0; count -= 1) text += syllables[next() % syllables.length];
      return text;
    },
  };
}

// One module: a table of strings, a few functions that a real bundle would
// hold (formatting, validation, reducers), registered by name.
function moduleSource(random, bundle, index) {
  const name = `${bundle}_${random.word()}_${index}`;
  const labels = Array.from({ length: 12 }, () => `${random.word()}: '${random.word()} ${random.word()} ${random.word()}'`);
  const cases = Array.from({ length: 6 }, (_, n) => `      case '${random.word()}${n}': return { ...state, ${random.word()}: action.value + ${random.int(1000)} };`);
  return `
__panel.define('${name}', function (exports, require) {
  'use strict';
  const labels = { ${labels.join(', ')} };
  function format${index}(value, unit) {
    if (typeof value !== 'number' || !Number.isFinite(value)) return labels[Object.keys(labels)[0]];
    const scaled = value > ${1000 + random.int(9000)} ? (value / 1000).toFixed(${random.int(3)}) + 'k' : String(value);
    return unit ? scaled + ' ' + unit : scaled;
  }
  function validate${index}(record) {
    const problems = [];
    for (const key of ['${random.word()}', '${random.word()}', '${random.word()}']) {
      if (record[key] === undefined) problems.push(key + ' is missing');
      else if (String(record[key]).length > ${16 + random.int(240)}) problems.push(key + ' is too long');
    }
    return problems;
  }
  function reduce${index}(state, action) {
    switch (action.type) {
${cases.join('\n')}
      default: return state;
    }
  }
  exports.format = format${index};
  exports.validate = validate${index};
  exports.reduce = reduce${index};
  exports.labels = labels;
});
`;
}

export function bundleSource(random, bundle, bytes) {
  const parts = [`/* ${bundle} */\n`];
  let size = parts[0].length;
  for (let index = 0; size < bytes; index += 1) {
    const source = moduleSource(random, bundle, index);
    parts.push(source);
    size += source.length;
  }
  return parts.join('');
}

// The loader, bundled first: modules register here and run when required.
export const runtimeSource = `
window.__panel = (() => {
  'use strict';
  const factories = new Map();
  const cache = new Map();
  function require(name) {
    if (cache.has(name)) return cache.get(name);
    const factory = factories.get(name);
    if (!factory) throw new Error('no module ' + name);
    const exports = {};
    cache.set(name, exports);
    factory(exports, require);
    return exports;
  }
  return {
    define(name, factory) { factories.set(name, factory); },
    require,
    names: () => [...factories.keys()],
  };
})();
`;

// The application: fetches its data, builds the 500-row table with the
// bundles' formatters, waits for its font and the frame that shows it, then
// posts "usable" with the page's own time. The server's reply says what next.
const appSource = `
(() => {
  'use strict';
  const panel = window.__panel;
  const getJson = (url) => fetch(url, { credentials: 'same-origin' }).then((reply) => {
    if (!reply.ok) throw new Error(url + ': ' + reply.status);
    return reply.json();
  });
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));

  function buildTable(rows) {
    const modules = panel.names().map(panel.require);
    const table = document.createElement('table');
    table.className = 'grid';
    const head = table.createTHead().insertRow();
    for (const title of ['#', 'name', 'owner', 'state', 'size', 'updated']) {
      const cell = document.createElement('th');
      cell.textContent = title;
      head.appendChild(cell);
    }
    const body = table.createTBody();
    rows.forEach((row, index) => {
      const module = modules[index % modules.length];
      const line = body.insertRow();
      line.className = 'row state-' + (index % 7);
      for (const value of [row.id, row.name, row.owner, row.state, module.format(row.size, 'MB'), row.updated]) {
        line.insertCell().textContent = String(value);
      }
      module.validate(row);
    });
    return table;
  }

  async function usable(pageMs) {
    const reply = await fetch('/bench/usable', { method: 'POST', body: JSON.stringify({ pageMs }), cache: 'no-store' });
    return reply.json();
  }

  async function start() {
    const [rows, me, settings] = await Promise.all([getJson('/api/rows'), getJson('/api/me'), getJson('/api/settings')]);
    document.getElementById('user').textContent = me.name;
    document.body.dataset.theme = settings.theme;
    const main = document.getElementById('main');
    main.replaceChildren(buildTable(rows));
    await document.fonts.ready;
    await frame();
    await frame();
    const next = await usable(performance.now());
    if (next.action === 'reload') location.reload();
    if (next.action.startsWith('console:')) location.assign('/console/index.html?with=' + next.action.slice(8));
    if (next.action === 'timer') {
      const cell = document.querySelector('.grid tbody tr td:nth-child(6)');
      let ticks = 0;
      setInterval(() => { ticks += 1; cell.textContent = 'tick ' + ticks; }, 1000);
    }
  }
  start().catch((error) => fetch('/bench/failed', { method: 'POST', body: String(error && error.stack || error) }));
})();
`;

function stylesSource(random, bytes) {
  const rules = [`body { margin: 0; font: 14px/1.4 'Panel Mono', monospace; color: #1d2733; }
.grid { border-collapse: collapse; width: 100%; }
.grid td, .grid th { border-bottom: 1px solid #d8dee6; padding: 2px 8px; text-align: left; }
header { display: flex; gap: 12px; padding: 8px 16px; background: #24313f; color: #fff; }
header img { width: 20px; height: 20px; }
`];
  let size = rules[0].length;
  for (let index = 0; size < bytes; index += 1) {
    const rule = `.${random.word()}-${index} .${random.word()} > .${random.word()}:hover { color: #${(random.int(0xffffff)).toString(16).padStart(6, '0')}; `
      + `margin: ${random.int(24)}px ${random.int(24)}px; padding: ${random.int(16)}px; border-radius: ${random.int(8)}px; `
      + `box-shadow: 0 ${random.int(4)}px ${random.int(12)}px rgba(0, 0, 0, 0.${random.int(9)}); }\n`;
    rules.push(rule);
    size += rule.length;
  }
  return rules.join('');
}

function iconSource(random, index) {
  const hue = random.int(360);
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><title>icon ${index}</title>`
    + `<circle cx="12" cy="12" r="${6 + random.int(5)}" fill="hsl(${hue} 60% 50%)"/>`
    + `<path d="M${random.int(12)} ${random.int(12)}L${12 + random.int(12)} ${12 + random.int(12)}" stroke="#fff" stroke-width="2"/></svg>`;
}

function rowsData(random) {
  const states = ['running', 'stopped', 'pending', 'failed'];
  return Array.from({ length: 500 }, (_, index) => ({
    id: index + 1,
    name: `${random.word()}-${random.word()}`,
    owner: `${random.word()}@kelva.io`,
    state: states[random.int(states.length)],
    size: random.int(20000),
    updated: `2026-12-${String(1 + random.int(30)).padStart(2, '0')}`,
  }));
}

export const hashed = (name, extension, content) => {
  const hash = crypto.createHash('sha256').update(content).digest('hex').slice(0, 10);
  return `/assets/${name}.${hash}.${extension}`;
};

// Returns the panel as a map from path to { type, body, gzip, cache }, where
// cache is 'immutable' (hashed assets), 'revalidate' (the page) or 'none' (data).
export function generatePanel() {
  const random = randomWords(2026);
  const files = new Map();
  const add = (route, type, body, cache) => {
    const buffer = Buffer.isBuffer(body) ? body : Buffer.from(body);
    const compressible = !type.startsWith('font/');
    files.set(route, { type, body: buffer, gzip: compressible ? zlib.gzipSync(buffer, { level: 6 }) : null, cache });
    return route;
  };

  const bundles = [
    ['runtime', runtimeSource],
    ['vendor', bundleSource(random, 'vendor', 1000 * kib)],
    ['framework', bundleSource(random, 'framework', 700 * kib)],
    ['charts', bundleSource(random, 'charts', 450 * kib)],
    ['app', bundleSource(random, 'app', 330 * kib) + appSource],
  ].map(([name, source]) => add(hashed(name, 'js', source), 'text/javascript', source, 'immutable'));
  const styles = [
    ['base', stylesSource(random, 60 * kib)],
    ['components', stylesSource(random, 140 * kib)],
  ].map(([name, source]) => add(hashed(name, 'css', source), 'text/css', source, 'immutable'));
  const fontBytes = fs.readFileSync(fontSource);
  const font = add(hashed('panel-mono', 'ttf', fontBytes), 'font/ttf', fontBytes, 'immutable');
  const icons = Array.from({ length: 17 }, (_, index) => {
    const source = iconSource(random, index);
    return add(hashed(`icon-${index}`, 'svg', source), 'image/svg+xml', source, 'immutable');
  });
  add('/api/rows', 'application/json', JSON.stringify(rowsData(random)), 'none');
  add('/api/me', 'application/json', JSON.stringify({ name: 'Bench User', id: 7 }), 'none');
  add('/api/settings', 'application/json', JSON.stringify({ theme: 'light', locale: 'en' }), 'none');

  const page = `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Kelva workspace admin</title>
<link rel="icon" href="${icons[0]}">
<style>@font-face { font-family: 'Panel Mono'; src: url('${font}') format('truetype'); font-display: block; }</style>
${styles.map((route) => `<link rel="stylesheet" href="${route}">`).join('\n')}
${bundles.map((route) => `<script defer src="${route}"></script>`).join('\n')}
</head>
<body>
<header>${icons.slice(1).map((route, index) => `<img src="${route}" alt="tool ${index}">`).join('')}<span id="user"></span></header>
<main id="main">Loading…</main>
</body>
</html>
`;
  add('/index.html', 'text/html; charset=utf-8', page, 'revalidate');
  addConsole((...args) => {
    const route = add(...args);
    files.get(route).console = true;
    return route;
  });
  return files;
}

// Sizes for the table's heading: script and style bytes, and the request count.
export function panelSizes(files) {
  let script = 0;
  let styles = 0;
  let wire = 0;
  let requests = 0;
  for (const [, file] of files) {
    // The live console is not part of the panel's start.
    if (file.console) continue;
    requests += 1;
    if (file.type === 'text/javascript') script += file.body.length;
    if (file.type === 'text/css') styles += file.body.length;
    wire += (file.gzip || file.body).length;
  }
  // The favicon is one of the icons; the usable mark is one more request.
  return { script, styles, wire, requests: requests + 1 };
}
