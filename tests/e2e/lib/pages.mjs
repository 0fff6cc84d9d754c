// Test pages served on every test origin. Each probe page makes the same calls
// through the page API as soon as it runs and leaves what happened as JSON on
// <html data-report>, where a test reads it.

export const probeCalls = [
  { command: 'app.version', args: {} },
  { command: 'tts_available', args: {} },
  // Only dots: refused by name cleaning before any file is made.
  { command: 'kelva_update_begin', args: { filename: '...' } },
];

// Calls go through the probe's own page API, or through its parent's after
// both frames tried to relax document.domain.
function probeScript({ throughParent }) {
  return `
(async () => {
  const html = document.documentElement;
  let domain = 'untouched';
  ${throughParent ? "try { document.domain = 'kelva.io'; domain = 'set'; } catch (error) { domain = 'refused: ' + error.name; }" : ''}
  const results = [];
  for (const { command, args } of ${JSON.stringify(probeCalls)}) {
    try {
      const api = ${throughParent ? 'window.parent.kelvaShell' : 'window.kelvaShell'};
      results.push({ command, ok: true, value: await api.invoke(command, args) });
    } catch (error) {
      results.push({ command, ok: false, error: typeof error === 'string' ? error : 'thrown ' + error });
    }
  }
  const before = new URLSearchParams(location.search).get('before');
  html.dataset.report = JSON.stringify({
    origin: self.origin, // location.origin of a sandboxed frame names its address, not its origin
    bridgeBeforeScripts: html.dataset.bridge === 'true',
    load: html.dataset.load,
    domain,
    results,
    before: before === null ? null : JSON.parse(before),
  });
})();`;
}

// Runs before every other script of the page, so it sees only what the shell
// put in place at document start.
const bridgeRecorder = `<script>
document.documentElement.dataset.bridge = String(window.__KELVA_DESKTOP__ === true);
document.documentElement.dataset.load = String(Math.random());
</script>`;

function page(title, head, body = '') {
  return `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title>${bridgeRecorder}${head}</head><body>${body}</body></html>`;
}

const frames = {
  'same-origin': { src: '/probe' },
  'same-site': { src: 'https://a.b.kelva.io/probe' },
  'cross-site': { src: 'https://foreign.test/probe' },
  sandboxed: { src: '/probe', sandbox: 'allow-scripts' },
  borrower: { src: 'https://kelva.io/borrow' },
};

function framesBody() {
  return Object.entries(frames)
    .map(([name, { src, sandbox }]) => `<iframe name="${name}" src="${src}"${sandbox ? ` sandbox="${sandbox}"` : ''}></iframe>`)
    .join('\n');
}

// The admitted parent relaxes document.domain too, as a page might by mistake;
// a frame of the bare domain must still not reach its rights.
const relaxDomain = `<script>try { document.domain = 'kelva.io'; } catch (_) {}</script>`;

const leaveScript = `<script>
(async () => {
  let outcome;
  try { outcome = { ok: true, value: await window.kelvaShell.invoke('app.version', {}) }; }
  catch (error) { outcome = { ok: false, error: String(error) }; }
  location.replace('https://foreign.test/probe?before=' + encodeURIComponent(JSON.stringify(outcome)));
})();
</script>`;

const probe = () => page('probe', `<script>${probeScript({ throughParent: false })}</script>`);

const routes = {
  '/probe': probe,
  // No script of its own: whatever runs there, the test sent.
  '/blank': () => page('blank', ''),
  // The address the default build opens.
  '/app/workspace-admin': probe,
  '/frames': () => page('frames', `${relaxDomain}<script>${probeScript({ throughParent: false })}</script>`, framesBody()),
  '/borrow': () => page('borrow', `<script>${probeScript({ throughParent: true })}</script>`),
  '/leave': () => page('leave', leaveScript),
};

export const frameNames = Object.keys(frames);

export function pageFor(pathname) {
  const route = routes[pathname];
  return route ? route() : null;
}
