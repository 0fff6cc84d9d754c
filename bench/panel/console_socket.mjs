// The console's one WebSocket (RFC 6455, text frames only): every channel gets
// a small JSON message each second, as a live console's feeds do. Only what
// the bench needs: the handshake, unmasked server frames, and the client's
// close; what the client sends otherwise is read and dropped.
import crypto from 'node:crypto';
import { consoleChannels } from './live_console.mjs';

const handshakeGuid = '258EAFA5-E914-47DA-95CA-C5AB0DC85B11';
const intervalMs = 1000;

function textFrame(text) {
  const payload = Buffer.from(text);
  // Messages stay under 64 KiB: a 16-bit length at most.
  const head = payload.length < 126 ? Buffer.from([0x81, payload.length]) : Buffer.from([0x81, 126, payload.length >> 8, payload.length & 0xff]);
  return Buffer.concat([head, payload]);
}

const closeFrame = Buffer.from([0x88, 0]);

// Takes an 'upgrade' request for /console/socket and feeds it until it closes.
export function serveConsoleSocket(request, socket) {
  const key = request.headers['sec-websocket-key'];
  if (!key || String(request.headers.upgrade).toLowerCase() !== 'websocket') {
    socket.end('HTTP/1.1 400 Bad Request\r\n\r\n');
    return;
  }
  const accept = crypto.createHash('sha1').update(key + handshakeGuid).digest('base64');
  socket.write(`HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`);
  let seq = 0;
  const timer = setInterval(() => {
    for (const channel of consoleChannels) {
      seq += 1;
      const values = Array.from({ length: 6 }, (_, n) => (seq * 7 + n * 13) % 100);
      socket.write(textFrame(JSON.stringify({ channel, seq, values, text: `tick ${seq} on ${channel}` })));
    }
  }, intervalMs);
  const end = () => clearInterval(timer);
  socket.on('data', (data) => {
    // Opcode 8 in the first frame's first byte: the client closes.
    if ((data[0] & 0x0f) === 8) {
      socket.end(closeFrame);
      end();
    }
  });
  socket.on('close', end);
  socket.on('error', end);
}
