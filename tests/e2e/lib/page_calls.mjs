// Calls made by the page in the session's current frame, through its own
// page API; the outcome comes back as a plain object.
export function invokeIn(session, command, args = {}) {
  return session.executeAsync(
    `const [command, args, done] = arguments;
     window.kelvaShell.invoke(command, args).then(
       (value) => done({ ok: true, value }),
       (error) => done({ ok: false, error }));`,
    [command, args],
  );
}
