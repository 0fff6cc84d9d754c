// Reads a compiled resource file (.res): a run of entries, each a header that
// names its type and name (a number or a UTF-16 string) followed by its data.
const align4 = (offset) => (offset + 3) & ~3;

function readId(view, offset) {
  if (view.getUint16(offset, true) === 0xffff) return { id: view.getUint16(offset + 2, true), next: offset + 4 };
  let end = offset;
  let text = '';
  for (; view.getUint16(end, true) !== 0; end += 2) text += String.fromCharCode(view.getUint16(end, true));
  return { id: text, next: end + 2 };
}

// -> [{ type, name, language, data: Uint8Array }] in file order; the leading empty entry is left out.
export function readResourceFile(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const entries = [];
  for (let offset = 0; offset < bytes.byteLength; ) {
    if (offset + 8 > bytes.byteLength) throw new Error(`resource file cut short at byte ${offset}`);
    const dataSize = view.getUint32(offset, true);
    const headerSize = view.getUint32(offset + 4, true);
    const type = readId(view, offset + 8);
    const name = readId(view, type.next);
    const language = view.getUint16(align4(name.next) + 6, true);
    const dataStart = offset + headerSize;
    if (dataStart + dataSize > bytes.byteLength) throw new Error(`resource at byte ${offset} runs past the end`);
    if (!(dataSize === 0 && type.id === 0 && name.id === 0)) {
      entries.push({ type: type.id, name: name.id, language, data: bytes.subarray(dataStart, dataStart + dataSize) });
    }
    offset = align4(dataStart + dataSize);
  }
  return entries;
}

export const resourceType = Object.freeze({ icon: 3, version: 16, groupIcon: 14, manifest: 24 });
