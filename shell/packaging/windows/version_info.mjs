// Reads a version resource: a tree of nodes (length, value length, type, UTF-16
// key, value, children), whose root value is the fixed file information.
const align4 = (offset) => (offset + 3) & ~3;
const fixedSignature = 0xfeef04bd;

function utf16(view, start, end) {
  const units = [];
  for (let at = start; at + 1 < end; at += 2) units.push(view.getUint16(at, true));
  return String.fromCharCode(...units);
}

function readNode(view, offset) {
  const length = view.getUint16(offset, true);
  const valueLength = view.getUint16(offset + 2, true);
  const isText = view.getUint16(offset + 4, true) === 1;
  let keyEnd = offset + 6;
  while (view.getUint16(keyEnd, true) !== 0) keyEnd += 2;
  const key = utf16(view, offset + 6, keyEnd);
  const valueStart = align4(keyEnd + 2);
  const valueBytes = isText ? valueLength * 2 : valueLength;
  const end = offset + length;
  if (length < 6 || end > view.byteLength || valueStart + valueBytes > end) {
    throw new Error(`version node ${JSON.stringify(key)} does not fit its length`);
  }
  const node = { key, isText, valueStart, valueBytes, children: [] };
  if (isText) node.text = utf16(view, valueStart, valueStart + valueBytes).replace(/\0+$/, '');
  for (let child = align4(valueStart + valueBytes); child < end; ) {
    const next = readNode(view, child);
    node.children.push(next.node);
    child = align4(next.end);
  }
  return { node, end };
}

function version(view, at) {
  const high = view.getUint32(at, true);
  const low = view.getUint32(at + 4, true);
  return [high >>> 16, high & 0xffff, low >>> 16, low & 0xffff];
}

// -> { fixed: { fileVersion, productVersion, fileType }, strings: { [table]: { name: text } } }
export function readVersionInfo(data) {
  const view = new DataView(data.buffer, data.byteOffset, data.byteLength);
  const { node: root } = readNode(view, 0);
  if (root.key !== 'VS_VERSION_INFO') throw new Error(`version resource root is ${JSON.stringify(root.key)}`);
  if (root.valueBytes !== 52 || view.getUint32(root.valueStart, true) !== fixedSignature) {
    throw new Error('version resource has no fixed file information');
  }
  const fixed = {
    fileVersion: version(view, root.valueStart + 8),
    productVersion: version(view, root.valueStart + 16),
    fileType: view.getUint32(root.valueStart + 36, true),
  };
  const strings = {};
  for (const block of root.children.filter(({ key }) => key === 'StringFileInfo')) {
    for (const table of block.children) {
      strings[table.key] = Object.fromEntries(table.children.map(({ key, text }) => [key, text ?? null]));
    }
  }
  return { fixed, strings };
}
