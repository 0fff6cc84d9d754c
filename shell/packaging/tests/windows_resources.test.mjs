// The resource check against real windres output: the generated script passes,
// and each way the compiled resources can go wrong is caught.
// Needs KELVA_RESOURCE_SCRIPT (the generated .rc) and x86_64-w64-mingw32-windres.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, it } from 'node:test';

import { resourceFaults } from '../windows/resource_faults.mjs';

const run = promisify(execFile);
const source = (relative) => new URL(`../${relative}`, import.meta.url);
const windres = 'x86_64-w64-mingw32-windres';

let work;
let script;
let icoEntries;
let manifestText;
let expected;

// .ico: a directory of 16-byte entries, then the images.
function readIco(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return Array.from({ length: view.getUint16(4, true) }, (_, i) => {
    const at = 6 + 16 * i;
    const offset = view.getUint32(at + 12, true);
    return {
      edge: bytes[at],
      bits: view.getUint16(at + 6, true),
      data: bytes.subarray(offset, offset + view.getUint32(at + 8, true)),
    };
  });
}

function writeIco(entries) {
  const head = Buffer.alloc(6 + 16 * entries.length);
  head.writeUInt16LE(1, 2);
  head.writeUInt16LE(entries.length, 4);
  let offset = head.length;
  entries.forEach(({ edge, bits, data }, i) => {
    const at = 6 + 16 * i;
    head[at] = edge;
    head[at + 1] = edge;
    head.writeUInt16LE(1, at + 4);
    head.writeUInt16LE(bits, at + 6);
    head.writeUInt32LE(data.length, at + 8);
    head.writeUInt32LE(offset, at + 12);
    offset += data.length;
  });
  return Buffer.concat([head, ...entries.map(({ data }) => data)]);
}

// An uncompressed 32-bit image as icons stored it before PNG: header, pixels, AND mask.
function dibImage(size) {
  const header = Buffer.alloc(40);
  header.writeUInt32LE(40, 0);
  header.writeInt32LE(size, 4);
  header.writeInt32LE(size * 2, 8);
  header.writeUInt16LE(1, 12);
  header.writeUInt16LE(32, 14);
  const pixels = Buffer.alloc(size * size * 4, 0x7f);
  const mask = Buffer.alloc(Math.ceil(size / 32) * 4 * size);
  return Buffer.concat([header, pixels, mask]);
}

const bySize = (size) => icoEntries.find(({ edge }) => (edge || 256) === size);
const withImage = (size, change) => icoEntries.map((entry) => ((entry.edge || 256) === size ? change(entry) : entry));

function replaced(text, from, to) {
  assert.ok(text.includes(from), `the fixture needs ${JSON.stringify(from)} in its input`);
  return text.replace(from, to);
}

// Compiles the generated script with the icon file, the manifest and the script text changed as asked.
async function faultsOf({ ico = icoEntries, manifest = manifestText, rc = (text) => text } = {}) {
  const dir = await mkdtemp(path.join(work, 'case-'));
  const icoFile = path.join(dir, 'icon.ico');
  const manifestFile = path.join(dir, 'app.manifest');
  await writeFile(icoFile, writeIco(ico));
  await writeFile(manifestFile, manifest);
  const text = rc(
    script
      .replace(/^32512 ICON "[^"]*"$/m, `32512 ICON "${icoFile}"`)
      .replace(/^1 24 "[^"]*"$/m, `1 24 "${manifestFile}"`),
  );
  const rcFile = path.join(dir, 'resources.rc');
  const resFile = path.join(dir, 'resources.res');
  await writeFile(rcFile, text);
  await run(windres, ['--preprocessor=cpp', '--input', rcFile, '--input-format', 'rc', '--output-format', 'res', '--output', resFile]);
  return resourceFaults(await readFile(resFile), expected);
}

before(async () => {
  const scriptFile = process.env.KELVA_RESOURCE_SCRIPT;
  assert.ok(scriptFile, 'KELVA_RESOURCE_SCRIPT must name the generated .rc file');
  script = await readFile(scriptFile, 'utf8');
  assert.match(script, /^32512 ICON "[^"]*"$/m);
  assert.match(script, /^1 24 "[^"]*"$/m);
  icoEntries = readIco(await readFile(source('../icons/icon.ico')));
  manifestText = await readFile(source('windows/application.manifest'), 'utf8');
  const manifest = JSON.parse(await readFile(source('../manifest.json'), 'utf8'));
  const publisher = JSON.parse(await readFile(source('publisher.json'), 'utf8'));
  expected = {
    productName: manifest.productName,
    version: manifest.version,
    companyName: publisher.companyName,
    legalNotice: publisher.legalNotice,
  };
  work = await mkdtemp(path.join(tmpdir(), 'kelva-resources-test-'));
});
after(() => rm(work, { recursive: true, force: true }));

describe('the generated resource script', () => {
  it('compiles to resources with no fault', async () => {
    assert.deepEqual(await faultsOf(), []);
  });

  it('names the values the program file must carry', () => {
    for (const line of [
      'FILEVERSION 1,0,0,0',
      'PRODUCTVERSION 1,0,0,0',
      'VALUE "FileVersion", "1.0.0"',
      'VALUE "ProductVersion", "1.0.0"',
      'VALUE "ProductName", "Kelva-workspace-admin"',
      'VALUE "FileDescription", "Kelva-workspace-admin"',
    ]) {
      assert.ok(script.includes(line), line);
    }
  });
});

describe('the check fails on', () => {
  const cases = [
    {
      name: 'images in another order',
      input: () => ({ ico: [bySize(16), bySize(32), ...icoEntries.slice(2)] }),
      fault: /icon sizes are 16, 32, 24, 48, 64, 256 instead of 32, 16, 24, 48, 64, 256/,
    },
    {
      name: 'a missing image',
      input: () => ({ ico: icoEntries.filter(({ edge }) => edge !== 0) }),
      fault: /icon sizes are 32, 16, 24, 48, 64 instead of/,
    },
    {
      name: 'an image whose pixels are not its declared size',
      input: () => ({ ico: withImage(48, (entry) => ({ ...entry, data: bySize(64).data })) }),
      fault: /icon image 4 \(48px\) holds a 64x64 PNG instead of 48x48/,
    },
    {
      name: 'an uncompressed image',
      input: () => ({ ico: withImage(16, (entry) => ({ ...entry, data: dibImage(16) })) }),
      fault: /icon image 2 \(16px\) is not PNG-compressed/,
    },
    {
      name: 'an image declared with 24-bit colour',
      input: () => ({ ico: withImage(24, (entry) => ({ ...entry, bits: 24 })) }),
      fault: /icon image 3 \(24px\) has 24-bit colour instead of 32-bit/,
    },
    {
      name: 'a PNG without alpha',
      input: () => ({
        ico: withImage(64, (entry) => {
          const data = Buffer.from(entry.data);
          data[25] = 2;
          return { ...entry, data };
        }),
      }),
      fault: /icon image 5 \(64px\) PNG is not 8-bit RGBA/,
    },
    {
      name: 'an icon group with another id',
      input: () => ({ rc: (text) => text.replace(/^32512 ICON/m, '1 ICON') }),
      fault: /icon group is named 1 instead of 32512/,
    },
    {
      name: 'a wrong fixed file version',
      input: () => ({ rc: (text) => replaced(text, 'FILEVERSION 1,0,0,0', 'FILEVERSION 1,0,0,1') }),
      fault: /fixed fileVersion is 1\.0\.0\.1 instead of 1\.0\.0\.0/,
    },
    {
      name: 'a wrong fixed product version',
      input: () => ({ rc: (text) => replaced(text, 'PRODUCTVERSION 1,0,0,0', 'PRODUCTVERSION 0,1,0,0') }),
      fault: /fixed productVersion is 0\.1\.0\.0 instead of 1\.0\.0\.0/,
    },
    {
      name: 'a library file type',
      input: () => ({ rc: (text) => replaced(text, 'FILETYPE 0x1L', 'FILETYPE 0x2L') }),
      fault: /file type is 2, not application/,
    },
    {
      name: 'a wrong FileVersion string',
      input: () => ({ rc: (text) => replaced(text, '"FileVersion", "1.0.0"', '"FileVersion", "1.0"') }),
      fault: /FileVersion is "1\.0" instead of "1\.0\.0"/,
    },
    {
      name: 'a wrong ProductVersion string',
      input: () => ({ rc: (text) => replaced(text, '"ProductVersion", "1.0.0"', '"ProductVersion", "1.0.0.0"') }),
      fault: /ProductVersion is "1\.0\.0\.0" instead of "1\.0\.0"/,
    },
    {
      name: 'the identifier as product name',
      input: () => ({
        rc: (text) => replaced(text, '"ProductName", "Kelva-workspace-admin"', '"ProductName", "io.kelva.desktop.workspace-admin"'),
      }),
      fault: /ProductName is "io\.kelva\.desktop\.workspace-admin" instead of "Kelva-workspace-admin"/,
    },
    {
      name: 'a wrong file description',
      input: () => ({ rc: (text) => replaced(text, '"FileDescription", "Kelva-workspace-admin"', '"FileDescription", "kelva_workspace_admin"') }),
      fault: /FileDescription is "kelva_workspace_admin" instead of "Kelva-workspace-admin"/,
    },
    {
      name: 'a missing company name',
      input: () => ({ rc: (text) => text.replace(/^\s*VALUE "CompanyName".*\n/m, '') }),
      fault: /CompanyName is null instead of/,
    },
    {
      name: 'a legal notice whose © was lost to another code page',
      input: () => ({ rc: (text) => replaced(text, '#pragma code_page(65001)', '#pragma code_page(1252)') }),
      fault: /LegalCopyright is "Copyright Â© 2026/,
    },
    {
      name: 'a version string not asked for',
      input: () => ({ rc: (text) => replaced(text, 'VALUE "FileVersion"', 'VALUE "InternalName", "shell"\n      VALUE "FileVersion"') }),
      fault: /unexpected version string InternalName/,
    },
    {
      name: 'a manifest that asks for more than common controls and the DPI settings',
      input: () => ({
        manifest: replaced(manifestText, '</assembly>', '  <trustInfo><security/></trustInfo>\n</assembly>'),
      }),
      fault: /manifest holds <assembly>, <dependency>, <dependentAssembly>, <assemblyIdentity>, <application>, <windowsSettings>, <dpiAware>, <dpiAwareness>, <trustInfo>, <security>/,
    },
    {
      name: 'a manifest without the DPI settings (the system would scale the window as a bitmap)',
      input: () => ({ manifest: manifestText.replace(/\s*<application[^]*<\/application>/, '') }),
      fault: /manifest holds <assembly>, <dependency>, <dependentAssembly>, <assemblyIdentity> instead of/,
    },
    {
      name: 'per-monitor awareness of the first version only',
      input: () => ({ manifest: replaced(manifestText, '>PerMonitorV2<', '>PerMonitor<') }),
      fault: /manifest dpiAwareness is "PerMonitor" instead of "PerMonitorV2"/,
    },
    {
      name: 'the older setting as plain system awareness',
      input: () => ({ manifest: replaced(manifestText, '>true/pm<', '>true<') }),
      fault: /manifest dpiAware is "true" instead of "true\/pm"/,
    },
    {
      name: 'the DPI awareness in a namespace the system does not read it from',
      input: () => ({ manifest: replaced(manifestText, 'SMI/2016/WindowsSettings', 'SMI/2005/WindowsSettings') }),
      fault: /manifest <dpiAwareness> is not in the http:\/\/schemas\.microsoft\.com\/SMI\/2016\/WindowsSettings namespace/,
    },
    {
      name: 'a dependency on an older common-controls library',
      input: () => ({ manifest: replaced(manifestText, 'version="6.0.0.0"', 'version="5.82.0.0"') }),
      fault: /manifest dependency version is "5\.82\.0\.0" instead of "6\.0\.0\.0"/,
    },
    {
      name: 'no manifest',
      input: () => ({ rc: (text) => text.replace(/^1 24 .*$/m, '') }),
      fault: /0 manifest resources instead of one/,
    },
  ];

  for (const { name, input, fault } of cases) {
    it(name, async () => {
      const faults = await faultsOf(input());
      assert.ok(faults.some((line) => fault.test(line)), `faults: ${JSON.stringify(faults)}`);
    });
  }
});
