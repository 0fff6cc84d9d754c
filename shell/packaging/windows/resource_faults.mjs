// Everything that is wrong with a compiled resource file, as readable lines;
// an empty list means it carries the version, icon group and manifest it must.
import { readResourceFile, resourceType } from './res_file.mjs';
import { readVersionInfo } from './version_info.mjs';

export const iconGroupId = 32512;
export const iconSizes = [32, 16, 24, 48, 64, 256];
const pngSignature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const applicationFileType = 1;
const manifestElements = [
  'assembly', 'dependency', 'dependentAssembly', 'assemblyIdentity',
  'application', 'windowsSettings', 'dpiAware', 'dpiAwareness',
];
// Per-monitor (version 2) DPI awareness from the first window on; `dpiAware`
// is what systems older than the `dpiAwareness` element read.
const dpiSettings = [
  { element: 'dpiAware', namespace: 'http://schemas.microsoft.com/SMI/2005/WindowsSettings', value: 'true/pm' },
  { element: 'dpiAwareness', namespace: 'http://schemas.microsoft.com/SMI/2016/WindowsSettings', value: 'PerMonitorV2' },
];
const commonControls = { type: 'win32', name: 'Microsoft.Windows.Common-Controls', version: '6.0.0.0' };

// "1.0.0" -> [1, 0, 0, 0]
export function fixedVersionOf(version) {
  const parts = version.split('.').map(Number);
  while (parts.length < 4) parts.push(0);
  return parts;
}

function onlyOne(entries, type, what, faults) {
  const found = entries.filter((entry) => entry.type === type);
  if (found.length !== 1) {
    faults.push(`${found.length} ${what} resources instead of one`);
    return null;
  }
  return found[0];
}

function pngFaults(image, size, where) {
  const bytes = image.data;
  if (bytes.length < 33 || pngSignature.some((byte, i) => bytes[i] !== byte)) return [`${where} is not PNG-compressed`];
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const faults = [];
  const [width, height] = [view.getUint32(16), view.getUint32(20)];
  if (width !== size || height !== size) faults.push(`${where} holds a ${width}x${height} PNG instead of ${size}x${size}`);
  // Bit depth 8, colour type 6: 8-bit RGBA, the PNG form of 32-bit colour.
  if (bytes[24] !== 8 || bytes[25] !== 6) faults.push(`${where} PNG is not 8-bit RGBA (depth ${bytes[24]}, colour type ${bytes[25]})`);
  return faults;
}

function iconFaults(entries) {
  const faults = [];
  const group = onlyOne(entries, resourceType.groupIcon, 'icon group', faults);
  if (!group) return faults;
  if (group.name !== iconGroupId) faults.push(`icon group is named ${JSON.stringify(group.name)} instead of ${iconGroupId}`);
  const view = new DataView(group.data.buffer, group.data.byteOffset, group.data.byteLength);
  const count = view.getUint16(4, true);
  if (group.data.length !== 6 + 14 * count) return [...faults, 'icon group directory does not match its count'];
  const sizes = [];
  for (let i = 0; i < count; i += 1) {
    const at = 6 + 14 * i;
    const size = group.data[at] || 256;
    const where = `icon image ${i + 1} (${size}px)`;
    sizes.push(size);
    if (group.data[at + 1] !== group.data[at]) faults.push(`${where} is not square`);
    const bits = view.getUint16(at + 6, true);
    if (bits !== 32) faults.push(`${where} has ${bits}-bit colour instead of 32-bit`);
    const image = entries.find((entry) => entry.type === resourceType.icon && entry.name === view.getUint16(at + 12, true));
    if (!image) {
      faults.push(`${where} has no image resource`);
      continue;
    }
    if (image.data.length !== view.getUint32(at + 8, true)) faults.push(`${where} size disagrees with the group`);
    faults.push(...pngFaults(image, size, where));
  }
  if (sizes.join() !== iconSizes.join()) faults.push(`icon sizes are ${sizes.join(', ')} instead of ${iconSizes.join(', ')}`);
  return faults;
}

function versionFaults(entries, expected) {
  const faults = [];
  const entry = onlyOne(entries, resourceType.version, 'version', faults);
  if (!entry) return faults;
  let info;
  try {
    info = readVersionInfo(entry.data);
  } catch (error) {
    return [error.message];
  }
  const fixed = fixedVersionOf(expected.version).join('.');
  for (const key of ['fileVersion', 'productVersion']) {
    const found = info.fixed[key].join('.');
    if (found !== fixed) faults.push(`fixed ${key} is ${found} instead of ${fixed}`);
  }
  if (info.fixed.fileType !== applicationFileType) faults.push(`file type is ${info.fixed.fileType}, not application`);
  const wanted = {
    CompanyName: expected.companyName,
    FileDescription: expected.productName,
    FileVersion: expected.version,
    LegalCopyright: expected.legalNotice,
    ProductName: expected.productName,
    ProductVersion: expected.version,
  };
  const tables = Object.entries(info.strings);
  if (tables.length !== 1) return [...faults, `${tables.length} string tables instead of one`];
  const [, strings] = tables[0];
  for (const [key, value] of Object.entries(wanted)) {
    if (strings[key] !== value) faults.push(`${key} is ${JSON.stringify(strings[key] ?? null)} instead of ${JSON.stringify(value)}`);
  }
  for (const key of Object.keys(strings)) if (!(key in wanted)) faults.push(`unexpected version string ${key}`);
  return faults;
}

function attributes(tag) {
  return Object.fromEntries([...tag.matchAll(/([\w:.-]+)\s*=\s*"([^"]*)"/g)].map(([, name, value]) => [name, value]));
}

function manifestFaults(entries) {
  const faults = [];
  const entry = onlyOne(entries, resourceType.manifest, 'manifest', faults);
  if (!entry) return faults;
  if (entry.name !== 1) faults.push(`manifest is named ${JSON.stringify(entry.name)} instead of 1`);
  const text = new TextDecoder('utf-8', { fatal: true }).decode(entry.data).replace(/<\?xml[^>]*\?>/, '');
  const tags = [...text.matchAll(/<([A-Za-z][\w:.-]*)([^>]*)>/g)];
  const names = tags.map(([, name]) => name);
  if (names.join() !== manifestElements.join()) {
    faults.push(`manifest holds <${names.join('>, <')}> instead of the common-controls dependency and the DPI settings`);
    return faults;
  }
  const identity = attributes(tags[3][2]);
  for (const [key, value] of Object.entries(commonControls)) {
    if (identity[key] !== value) faults.push(`manifest dependency ${key} is ${JSON.stringify(identity[key] ?? null)} instead of ${JSON.stringify(value)}`);
  }
  if (attributes(tags[4][2]).xmlns !== 'urn:schemas-microsoft-com:asm.v3') faults.push('manifest <application> is not in the asm.v3 namespace');
  let rest = text;
  for (const { element, namespace, value } of dpiSettings) {
    const setting = new RegExp(`<${element}([^>]*)>([^<]*)</${element}>`).exec(text);
    if (!setting) {
      faults.push(`manifest <${element}> is not a plain text element`);
      continue;
    }
    if (attributes(setting[1]).xmlns !== namespace) faults.push(`manifest <${element}> is not in the ${namespace} namespace`);
    if (setting[2].trim() !== value) faults.push(`manifest ${element} is ${JSON.stringify(setting[2].trim())} instead of ${JSON.stringify(value)}`);
    rest = rest.replace(setting[0], '');
  }
  if (rest.replace(/<[^>]*>/g, '').trim() !== '') faults.push('manifest holds text outside its elements');
  return faults;
}

// expected: { productName, version, companyName, legalNotice }
export function resourceFaults(bytes, expected) {
  let entries;
  try {
    entries = readResourceFile(bytes);
  } catch (error) {
    return [error.message];
  }
  return [...versionFaults(entries, expected), ...iconFaults(entries), ...manifestFaults(entries)];
}
