// @ts-check
// The demo page: the shell's identity, speech through the bridge's message
// protocol, and a complete update hand-off of a harmless test installer.
'use strict';

const installerName = 'kelva-demo-installer.AppImage';
const pieceSize = 4096;
const pieceCount = 12;
// Long enough for a person to watch the bar move; the shell needs no pause.
const pieceDelayMs = 120;
const pingTimeoutMs = 3000;

/** @param {string} id */
function byId(id) {
  const element = document.getElementById(id);
  if (!element) throw new Error(`the page has no #${id}`);
  return element;
}

/** @param {number} ms */
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * @param {string} text
 * @param {string} [kind]
 */
function logStep(text, kind) {
  const item = document.createElement('li');
  item.textContent = text;
  if (kind) item.className = kind;
  byId('update-log').append(item);
}

/** @param {KelvaShell.Api} shell */
async function showIdentity(shell) {
  /** @type {Array<[string, Promise<string>]>} */
  const fields = [
    ['app-name', shell.app.getName()],
    ['app-version', shell.app.getVersion()],
    ['app-identifier', shell.app.getIdentifier()],
    ['shell-version', shell.app.getShellVersion()],
    ['window-title', shell.invoke('window.title')],
    ['page-url', shell.invoke('webview.url')],
  ];
  await Promise.all(
    fields.map(async ([id, answer]) => {
      const element = byId(id);
      try {
        element.textContent = await answer;
      } catch (error) {
        element.textContent = `error: ${error}`;
        element.classList.add('error');
      }
    }),
  );
}

/**
 * @param {'available' | 'absent'} state
 * @param {string} text
 */
function showSpeech(state, text) {
  const status = byId('speech-status');
  status.dataset.state = state;
  status.textContent = text;
}

/** @param {KelvaShell.SpeechMessage} message */
function postToBridge(message) {
  window.postMessage(message, '*');
}

// The bridge answers a ping only when native speech exists, so silence is the answer "no".
function askForSpeech() {
  window.addEventListener('message', (event) => {
    /** @type {KelvaShell.PongMessage | undefined} */
    const data = event.data;
    if (event.source !== window || data?.type !== 'kelva.tts.pong') return;
    showSpeech('available', 'Native speech is available: the bridge answered the ping with a pong.');
  });
  postToBridge({ type: 'kelva.tts.ping' });
  setTimeout(() => {
    if (byId('speech-status').dataset.state !== 'asking') return;
    showSpeech('absent', 'No native speech here: the bridge stayed silent, the cue for a page to use its own speech.');
  }, pingTimeoutMs);

  // Speak and stop do not wait for the pong: the bridge asks the shell itself and drops them without an engine.
  for (const id of ['speak', 'stop']) /** @type {HTMLButtonElement} */ (byId(id)).disabled = false;
  byId('speak').addEventListener('click', () => {
    const text = /** @type {HTMLTextAreaElement} */ (byId('speech-text')).value;
    const lang = /** @type {HTMLInputElement} */ (byId('speech-lang')).value;
    postToBridge({ type: 'kelva.tts.speak', text, lang });
  });
  byId('stop').addEventListener('click', () => postToBridge({ type: 'kelva.tts.stop' }));
}

// A shell script that appends one line to a log and exits; the padding after
// `exit` is never read and only makes the file arrive in several pieces.
function installerBytes() {
  const script = [
    '#!/bin/sh',
    '# Kelva shell demo installer: it installs nothing.',
    'echo "kelva demo installer ran at $(date -u +%Y-%m-%dT%H:%M:%SZ)" >>"${TMPDIR:-/tmp}/kelva-demo-installer.log"',
    'exit 0',
    '',
  ].join('\n');
  const size = pieceSize * pieceCount;
  return new TextEncoder().encode(script + '#'.repeat(size - script.length - 1) + '\n');
}

/** @param {Uint8Array} bytes */
function base64(bytes) {
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary);
}

/** @param {number} percent */
function showProgress(percent) {
  /** @type {HTMLProgressElement} */ (byId('update-progress')).value = percent;
  byId('update-percent').textContent = `${percent}%`;
}

/** @param {KelvaShell.Api} shell */
async function runUpdate(shell) {
  const button = /** @type {HTMLButtonElement} */ (byId('run-update'));
  button.disabled = true;
  document.body.dataset.update = 'running';
  byId('update-log').replaceChildren();
  showProgress(0);
  const bytes = installerBytes();
  let unlisten = async () => {};
  try {
    unlisten = await shell.event.listen('kelva://update-progress', ({ payload }) => showProgress(payload.percent));
    const path = await shell.invoke('kelva_update_begin', { filename: installerName, total: bytes.length });
    logStep(`begin: the shell created ${path}`);
    for (let at = 0; at < bytes.length; at += pieceSize) {
      if (at > 0) await sleep(pieceDelayMs);
      const received = await shell.invoke('kelva_update_chunk', { data: base64(bytes.subarray(at, at + pieceSize)) });
      logStep(`piece ${at / pieceSize + 1} of ${pieceCount}: ${received} of ${bytes.length} bytes stored`);
    }
    const started = await shell.invoke('kelva_update_install');
    logStep(`install: the shell started ${started} and ends itself in 900 ms`);
    document.body.dataset.update = 'installed';
  } catch (error) {
    logStep(`failed: ${error}`, 'error');
    document.body.dataset.update = 'failed';
    button.disabled = false;
  } finally {
    // After a hand-off the shell may be gone before this answers.
    unlisten().catch(() => {});
  }
}

function start() {
  const shell = window.kelvaShell;
  const state = byId('shell-state');
  if (!shell) {
    state.textContent = 'window.kelvaShell is absent: open this page in the shell (scripts/run-shell).';
    state.classList.add('error');
    return;
  }
  state.textContent = window.__KELVA_DESKTOP__ === true
    ? 'Running in the Kelva desktop shell (window.__KELVA_DESKTOP__ is true).'
    : 'window.kelvaShell exists, but the bridge has not marked this window.';
  showIdentity(shell);
  askForSpeech();
  const button = /** @type {HTMLButtonElement} */ (byId('run-update'));
  button.disabled = false;
  button.addEventListener('click', () => runUpdate(shell));
}

start();
