import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, it } from 'node:test';

import { shellBinary } from './lib/environment.mjs';
import { startOrigins } from './lib/origins.mjs';
import { redPixels, windowPixels } from './lib/screen_pixels.mjs';
import { startShell } from './lib/shell.mjs';
import { Teardown } from './lib/teardown.mjs';
import { clickAt, typeKeys } from './lib/x11_input.mjs';
import { visibleWindowsOf } from './lib/x11_properties.mjs';
import { startXvfb } from './lib/xvfb.mjs';

const run = promisify(execFile);

// One large editable field, and a link far from the window's bottom.
const handlers = {
  '/editor': (request, response) =>
    response.end(`<!doctype html><meta charset=utf-8><style>body{margin:0}
      #field{position:fixed;left:20px;top:20px;width:700px;height:120px;font:40px sans-serif;line-height:60px;outline:none}
      a{position:fixed;left:20px;top:300px;font:30px sans-serif}</style>
      #persian{position:fixed;left:20px;top:160px;width:700px;height:80px;font:40px sans-serif;outline:none}
      <div id=field contenteditable spellcheck=true></div>
      <div id=persian contenteditable spellcheck=true lang=fa dir=rtl></div>
      <a href="https://panel.kelva.io/reports/2026?view=summary">reports</a>`),
};

const teardown = new Teardown();
let display;
let shell;
let mainWindow;

before(async () => {
  ({ display } = teardown.add(await startXvfb()));
  teardown.add(await startOrigins({ handlers }));
  shell = teardown.add(await startShell(shellBinary('kelva_workspace_admin'), { display }));
  [mainWindow] = await visibleWindowsOf(display, shell.pid);
});
after(() => teardown.run());

const xdotool = (args) => run('xdotool', args, { env: { ...process.env, DISPLAY: display }, timeout: 20000 });
// The engine keeps a trailing space as a no-break space.
const fieldText = async (id = 'field') =>
  (await shell.session.execute('return document.getElementById(arguments[0]).textContent;', [id])).replaceAll('\u00a0', ' ');

// The box of word number `index` of a field, in the window's coordinates.
async function wordBox(index, id = 'field') {
  return shell.session.execute(
    `const text = document.getElementById(arguments[1]).firstChild;
     const words = [...text.data.matchAll(/\\S+/g)];
     const range = document.createRange();
     range.setStart(text, words[arguments[0]].index);
     range.setEnd(text, words[arguments[0]].index + words[arguments[0]][0].length);
     const box = range.getBoundingClientRect();
     return { left: box.left, top: box.top, right: box.right, bottom: box.bottom };`,
    [index, id],
  );
}

// The band where the engine draws its underline: just below the glyphs.
async function underlineRed(index, id = 'field') {
  const box = await wordBox(index, id);
  const area = { x: Math.round(box.left), y: Math.round(box.bottom) - 8, width: Math.round(box.right - box.left), height: 12 };
  return redPixels(display, mainWindow, area);
}

async function waitFor(condition, what, { timeoutMs = 10000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`${what} within ${timeoutMs} ms`);
    await sleep(200);
  }
}

// Opens the field's context menu on word `index` and picks with `keys`.
async function fromMenu(index, ...keys) {
  const box = await wordBox(index);
  await clickAt(display, mainWindow, (box.left + box.right) / 2, (box.top + box.bottom) / 2, 3);
  await sleep(700);
  await typeKeys(display, ...keys);
  await sleep(500);
}

describe('a text field', () => {
  before(async () => {
    await shell.session.navigate('https://panel.kelva.io/editor');
    await clickAt(display, mainWindow, 300, 60);
    await xdotool(['type', '--delay', '40', 'wrongg spelling here ']);
    await waitFor(async () => (await fieldText()) === 'wrongg spelling here ', 'the typed text in the field');
  });

  it('underlines a misspelt word, and no word spelt right', async () => {
    await waitFor(async () => (await underlineRed(0)) > 5, 'a red underline below "wrongg"');
    assert.equal(await underlineRed(1), 0, 'no underline below "spelling"');
    assert.equal(await underlineRed(2), 0, 'no underline below "here"');
  });

  it('underlines a misspelt Persian word, and not one spelt right', async () => {
    // Typed as an input method would hand it over.
    await shell.session.execute(
      "const field = document.getElementById('persian'); field.focus(); document.execCommand('insertText', false, arguments[0]);",
      ['کتاب کژپذثق '],
    );
    await waitFor(async () => (await underlineRed(1, 'persian')) > 5, 'a red underline below the misspelt Persian word');
    assert.equal(await underlineRed(0, 'persian'), 0, 'no underline below the Persian word for "book"');
  });

  it("offers the engine's suggestions in the context menu, and takes the one chosen", async () => {
    // The first item of the menu is the first suggestion.
    await fromMenu(0, 'Down', 'Return');
    await waitFor(async () => (await fieldText()) !== 'wrongg spelling here ', 'a suggestion taken');
    assert.equal(await fieldText(), 'wrong spelling here ');
  });

  it('offers Undo and Redo in the context menu', async () => {
    assert.equal(await fieldText(), 'wrong spelling here ', 'the suggestion was taken');
    await fromMenu(1, 'u');
    await waitFor(async () => (await fieldText()) === 'wrongg spelling here ', 'the suggestion undone');
    await fromMenu(1, 'r');
    await waitFor(async () => (await fieldText()) === 'wrong spelling here ', 'the suggestion done again');
  });
});

describe('a link under the pointer', () => {
  // The overlay is drawn over the page's white at the bottom left: dark pixels there.
  async function darkAtBottom() {
    const { height } = await shell.session.execute('return { height: window.innerHeight };');
    const pixels = await windowPixels(display, mainWindow, { x: 0, y: height - 30, width: 400, height: 30 });
    let dark = 0;
    for (let y = 0; y < pixels.height; y++) for (let x = 0; x < pixels.width; x++) if (pixels.at(x, y).every((c) => c < 80)) dark++;
    return dark;
  }

  it('shows where it goes at the bottom of the view, and nothing once the pointer leaves it', async () => {
    await shell.session.navigate('https://panel.kelva.io/editor');
    await xdotool(['mousemove', '--window', String(mainWindow), '600', '200']);
    await sleep(500);
    assert.equal(await darkAtBottom(), 0, 'no overlay without a link');

    const link = await shell.session.execute(
      "const box = document.querySelector('a').getBoundingClientRect(); return { x: box.left + 10, y: box.top + box.height / 2 };",
    );
    await xdotool(['mousemove', '--window', String(mainWindow), String(Math.round(link.x)), String(Math.round(link.y))]);
    await waitFor(async () => (await darkAtBottom()) > 2000, 'the overlay at the bottom');

    await xdotool(['mousemove', '--window', String(mainWindow), '600', '200']);
    await waitFor(async () => (await darkAtBottom()) === 0, 'the overlay gone');
  });
});
