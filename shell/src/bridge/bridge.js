// Answers the panel's speech messages inside the page and hands them to the
// native speech commands. Runs before the page's own scripts, once per document.
(function () {
  "use strict";

  if (window.__KELVA_DESKTOP_BRIDGE_INSTALLED__) return;
  window.__KELVA_DESKTOP_BRIDGE_INSTALLED__ = true;
  window.__KELVA_DESKTOP__ = true;

  const PLATFORM_DOMAIN = "@KELVA_PLATFORM_DOMAIN@";
  const MAX_TEXT = 400;
  const DEFAULT_LANG = "fa-IR";
  const DEFAULT_RATE = 1.0;
  const TYPE_PREFIX = "kelva.tts.";
  const SPEAK = "kelva.tts.speak";
  const STOP = "kelva.tts.stop";
  const PING = "kelva.tts.ping";
  const PONG = "kelva.tts.pong";

  let nativeTtsProbed = false;
  let nativeTtsAvailable = false;

  function isTrustedOrigin(origin) {
    if (origin === window.location.origin) return true;
    let host;
    try {
      host = new URL(origin).hostname;
    } catch (error) {
      return false;
    }
    return (
      host === PLATFORM_DOMAIN ||
      host.endsWith("." + PLATFORM_DOMAIN) ||
      host === "localhost" ||
      host === "127.0.0.1"
    );
  }

  // Looked up at every call: the page-side API may arrive or go after this script ran.
  function invoke(command, args) {
    try {
      const shell = window.kelvaShell;
      if (typeof shell !== "object" || shell === null) return null;
      if (typeof shell.invoke !== "function") return null;
      return shell.invoke(command, args);
    } catch (error) {
      return null;
    }
  }

  // Each answer costs a process start on the native side, so it is asked once per document.
  function probeNativeTts() {
    if (nativeTtsProbed) return Promise.resolve(nativeTtsAvailable);
    nativeTtsProbed = true;
    const answer = invoke("tts_available", {});
    if (!answer || typeof answer.then !== "function") {
      nativeTtsAvailable = false;
      return Promise.resolve(false);
    }
    return Promise.resolve(answer).then(
      (value) => {
        nativeTtsAvailable = Boolean(value);
        return nativeTtsAvailable;
      },
      () => {
        nativeTtsAvailable = false;
        return false;
      },
    );
  }

  function speak(data) {
    const text = typeof data.text === "string" ? data.text.slice(0, MAX_TEXT).trim() : "";
    if (!text) return;
    const lang = typeof data.lang === "string" ? data.lang : DEFAULT_LANG;
    const rate = typeof data.rate === "number" && data.rate > 0 && data.rate <= 2 ? data.rate : DEFAULT_RATE;
    probeNativeTts().then((available) => {
      if (available) invoke("tts_speak", { text, lang, rate });
    });
  }

  function stop() {
    if (nativeTtsAvailable) invoke("tts_stop", {});
  }

  // Silence on a missing engine is the page's cue to use its own speech.
  function answerPing(event) {
    probeNativeTts().then((available) => {
      if (!available) return;
      const target = event.source || window;
      const targetOrigin = event.origin === "null" ? "*" : event.origin;
      try {
        target.postMessage({ type: PONG }, targetOrigin);
      } catch (error) {
        // The sender may be gone or unreachable; there is nobody to tell.
      }
    });
  }

  window.addEventListener("message", (event) => {
    const data = event.data;
    if (!data || typeof data.type !== "string" || !data.type.startsWith(TYPE_PREFIX)) return;
    if (!isTrustedOrigin(event.origin)) return;
    if (data.type === SPEAK) speak(data);
    else if (data.type === STOP) stop();
    else if (data.type === PING) answerPing(event);
  });
})();
