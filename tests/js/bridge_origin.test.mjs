import assert from "node:assert/strict";
import { test } from "node:test";

import { installedBridge, settle } from "./fake_window.mjs";

// A ping shows the verdict: a trusted sender gets a pong (native speech is present), any other gets nothing.
const rows = [
  { name: "own origin outside the platform", document: "https://example.com", sender: "https://example.com", pong: "https://example.com" },
  { name: "own origin on an odd port", document: "http://example.com:8080", sender: "http://example.com:8080", pong: "http://example.com:8080" },
  { name: "other port of an untrusted host", document: "https://example.com", sender: "https://example.com:8443", pong: null },
  { name: "opaque origin in an opaque document", document: "null", sender: "null", pong: "*" },
  { name: "opaque origin in a platform document", document: "https://panel.kelva.io", sender: "null", pong: null },
  { name: "panel host", document: "https://panel.kelva.io", sender: "https://panel.kelva.io", pong: "https://panel.kelva.io" },
  { name: "bare platform domain", document: "null", sender: "https://kelva.io", pong: "https://kelva.io" },
  { name: "subdomain", document: "null", sender: "https://docs.kelva.io", pong: "https://docs.kelva.io" },
  { name: "deep subdomain", document: "null", sender: "https://a.b.c.kelva.io", pong: "https://a.b.c.kelva.io" },
  { name: "platform over http on a port", document: "null", sender: "http://a.kelva.io:8080", pong: "http://a.kelva.io:8080" },
  { name: "upper case, as the URL parser folds it", document: "null", sender: "HTTPS://PANEL.KELVA.IO", pong: "HTTPS://PANEL.KELVA.IO" },
  { name: "look-alike without the dot", document: "null", sender: "https://evilkelva.io", pong: null },
  { name: "platform domain as a prefix", document: "null", sender: "https://kelva.io.evil.com", pong: null },
  { name: "longer top-level name", document: "null", sender: "https://panel.kelva.ion", pong: null },
  { name: "trailing dot", document: "null", sender: "https://kelva.io.", pong: null },
  { name: "platform domain in the user part", document: "null", sender: "https://kelva.io@evil.com", pong: null },
  { name: "localhost", document: "null", sender: "http://localhost", pong: "http://localhost" },
  { name: "localhost on any port", document: "null", sender: "http://localhost:5173", pong: "http://localhost:5173" },
  { name: "localhost over https", document: "null", sender: "https://localhost:8443", pong: "https://localhost:8443" },
  { name: "loopback address on any port", document: "null", sender: "http://127.0.0.1:3000", pong: "http://127.0.0.1:3000" },
  { name: "loopback address under another scheme", document: "null", sender: "ws://127.0.0.1", pong: "ws://127.0.0.1" },
  { name: "other loopback address", document: "null", sender: "http://127.0.0.2", pong: null },
  { name: "IPv6 loopback", document: "null", sender: "http://[::1]:3000", pong: null },
  { name: "localhost as a subdomain", document: "null", sender: "http://localhost.evil.com", pong: null },
  { name: "empty origin", document: "https://panel.kelva.io", sender: "", pong: null },
  { name: "not a URL", document: "https://panel.kelva.io", sender: "kelva.io", pong: null },
];

for (const row of rows) {
  test(`trusted origin: ${row.name}`, async () => {
    const { window, shell } = installedBridge({ origin: row.document });
    window.receive({ type: "kelva.tts.ping" }, row.sender);
    await settle();
    if (row.pong === null) {
      assert.deepEqual(shell.calls, [], "an untrusted message must not reach the shell");
      assert.deepEqual(window.posted, []);
    } else {
      assert.deepEqual(window.posted, [{ message: { type: "kelva.tts.pong" }, targetOrigin: row.pong }]);
    }
  });
}

test("the document's origin is read when the message arrives", async () => {
  const { window } = installedBridge({ origin: "https://example.com" });
  window.location.origin = "https://moved.example";
  window.receive({ type: "kelva.tts.ping" }, "https://example.com");
  await settle();
  assert.deepEqual(window.posted, []);
  window.receive({ type: "kelva.tts.ping" }, "https://moved.example");
  await settle();
  assert.deepEqual(window.posted, [{ message: { type: "kelva.tts.pong" }, targetOrigin: "https://moved.example" }]);
});
