// The few X11 requests the tests need that no command-line tool at hand
// makes: a window manager's WM_DELETE_WINDOW message (no window manager runs
// under Xvfb; xdotool's windowclose destroys the window instead), and a
// window of our own to prove that a watcher of the display is live.
import net from 'node:net';

const opcodes = { createWindow: 1, destroyWindow: 4, mapWindow: 8, internAtom: 16, sendEvent: 25, getInputFocus: 43 };
const clientMessage = 33;

class Connection {
  #socket;
  #buffer = Buffer.alloc(0);
  #waiting = null;
  #setupDone = false;
  #failure = null;
  #windows = 0;

  constructor(displayNumber) {
    this.#socket = net.connect(`/tmp/.X11-unix/X${displayNumber}`);
    this.#socket.on('data', (chunk) => {
      this.#buffer = Buffer.concat([this.#buffer, chunk]);
      this.#deliver();
    });
    this.#socket.on('error', (error) => this.#fail(error));
    this.#socket.on('close', () => this.#fail(new Error('X server closed the connection')));
  }

  #fail(error) {
    this.#failure ??= error;
    this.#waiting?.reject(this.#failure);
    this.#waiting = null;
  }

  // Setup reply: length in 4-byte units at offset 6. Later packets: 32 bytes,
  // plus 4-byte units at offset 4 for replies.
  #packetSize() {
    if (!this.#setupDone) return this.#buffer.length < 8 ? null : 8 + 4 * this.#buffer.readUInt16LE(6);
    if (this.#buffer.length < 32) return null;
    return this.#buffer[0] === 1 ? 32 + 4 * this.#buffer.readUInt32LE(4) : 32;
  }

  #deliver() {
    while (this.#waiting) {
      const size = this.#packetSize();
      if (size === null || this.#buffer.length < size) return;
      const packet = this.#buffer.subarray(0, size);
      this.#buffer = this.#buffer.subarray(size);
      if (this.#setupDone && packet[0] > 1) continue; // an event: not ours to handle
      const { resolve, reject } = this.#waiting;
      this.#waiting = null;
      if (!this.#setupDone) {
        this.#setupDone = true;
        if (packet[0] !== 1) reject(new Error(`X server refused the connection (status ${packet[0]})`));
        else resolve(packet);
      } else if (packet[0] === 0) {
        reject(new Error(`X error ${packet[1]} for request ${packet[10]}`));
      } else {
        resolve(packet);
      }
    }
  }

  #next() {
    if (this.#failure) return Promise.reject(this.#failure);
    return new Promise((resolve, reject) => {
      this.#waiting = { resolve, reject };
      this.#deliver();
    });
  }

  async setup() {
    const request = Buffer.alloc(12);
    request[0] = 0x6c; // little-endian
    request.writeUInt16LE(11, 2);
    this.#socket.write(request);
    const reply = await this.#next();
    this.idBase = reply.readUInt32LE(12);
    const vendorLength = reply.readUInt16LE(24);
    const formats = reply[29];
    this.root = reply.readUInt32LE(40 + Math.ceil(vendorLength / 4) * 4 + 8 * formats);
  }

  // A small plain window; it goes away with the connection.
  mapWindow() {
    const window = this.idBase | ++this.#windows;
    const create = Buffer.alloc(32);
    create[0] = opcodes.createWindow;
    create.writeUInt16LE(8, 2);
    create.writeUInt32LE(window, 4);
    create.writeUInt32LE(this.root, 8);
    create.writeUInt16LE(10, 16); // width
    create.writeUInt16LE(10, 18); // height
    create.writeUInt16LE(1, 22); // InputOutput; visual and attributes from the parent
    const map = Buffer.alloc(8);
    map[0] = opcodes.mapWindow;
    map.writeUInt16LE(2, 2);
    map.writeUInt32LE(window, 4);
    this.#socket.write(Buffer.concat([create, map]));
    return window;
  }

  async internAtom(name) {
    const padded = Math.ceil(name.length / 4) * 4;
    const request = Buffer.alloc(8 + padded);
    request[0] = opcodes.internAtom;
    request.writeUInt16LE(request.length / 4, 2);
    request.writeUInt16LE(name.length, 4);
    request.write(name, 8, 'latin1');
    this.#socket.write(request);
    return (await this.#next()).readUInt32LE(8);
  }

  sendClientMessage(window, type, data) {
    const request = Buffer.alloc(44);
    request[0] = opcodes.sendEvent;
    request.writeUInt16LE(11, 2);
    request.writeUInt32LE(window, 4);
    // Event mask 0: delivered to the client that created the window.
    const event = request.subarray(12);
    event[0] = clientMessage;
    event[1] = 32;
    event.writeUInt32LE(window, 4);
    event.writeUInt32LE(type, 8);
    data.forEach((value, index) => event.writeUInt32LE(value, 12 + 4 * index));
    this.#socket.write(request);
  }

  destroyWindow(window) {
    const request = Buffer.alloc(8);
    request[0] = opcodes.destroyWindow;
    request.writeUInt16LE(2, 2);
    request.writeUInt32LE(window, 4);
    this.#socket.write(request);
  }

  // A round trip: any error from the requests before it has arrived by then.
  async sync() {
    const request = Buffer.alloc(4);
    request[0] = opcodes.getInputFocus;
    request.writeUInt16LE(1, 2);
    this.#socket.write(request);
    await this.#next();
  }

  close() {
    this.#socket.destroy();
  }
}

export async function openConnection(displayNumber) {
  const connection = new Connection(displayNumber);
  try {
    await connection.setup();
  } catch (error) {
    connection.close();
    throw error;
  }
  return connection;
}

export async function requestWindowClose(displayNumber, window) {
  const connection = await openConnection(displayNumber);
  try {
    const protocols = await connection.internAtom('WM_PROTOCOLS');
    const deleteWindow = await connection.internAtom('WM_DELETE_WINDOW');
    connection.sendClientMessage(window, protocols, [deleteWindow, 0]);
    await connection.sync();
  } finally {
    connection.close();
  }
}
