// How a panel page codes against the shell. Each `@ts-expect-error` marks a
// misuse that the declarations must refuse; tsc fails if one is accepted.

async function identity(shell: KelvaShell.Api): Promise<string> {
  const [name, version, identifier] = await Promise.all([
    shell.app.getName(),
    shell.invoke('app.version'),
    shell.invoke('app.identifier', {}),
  ]);
  return `${name} ${version} (${identifier})`;
}

async function speak(shell: KelvaShell.Api, text: string): Promise<boolean> {
  const available: boolean = await shell.invoke('tts_available');
  if (!available) return false;
  const done: null = await shell.invoke('tts_speak', { text, lang: 'fa-IR', rate: 1.2 });
  await shell.invoke('tts_speak', { text, lang: null, rate: null });
  await shell.invoke('tts_stop');
  return done === null;
}

async function update(shell: KelvaShell.Api, bytes: Uint8Array, show: (percent: number) => void): Promise<string> {
  const unlisten = await shell.event.listen('kelva://update-progress', ({ payload, id }) => {
    const progress: KelvaShell.UpdateProgress = payload;
    show(progress.percent);
    void id.toFixed();
  });
  try {
    const path: string = await shell.invoke('kelva_update_begin', { filename: 'setup.AppImage', total: bytes.length });
    let binary = '';
    for (const byte of bytes) binary += String.fromCharCode(byte);
    const received: number = await shell.invoke('kelva_update_chunk', { data: btoa(binary) });
    if (received !== bytes.length) throw new Error(`stored ${received} of ${bytes.length} bytes in ${path}`);
    return await shell.invoke('kelva_update_install');
  } catch (error) {
    const text = error as KelvaShell.CommandError<'kelva_update_install'>;
    if (text === 'size mismatch' || text === 'incomplete download') return 'retry';
    throw error;
  } finally {
    await unlisten();
  }
}

async function ownEvents(shell: KelvaShell.Api): Promise<void> {
  const unlisten = await shell.event.listen<{ step: number }>('panel://step', (event) => void event.payload.step.toFixed());
  await shell.event.emit('panel://step', { step: 1 });
  await unlisten();
}

function speechMessages(target: Window): void {
  const messages: KelvaShell.SpeechMessage[] = [
    { type: 'kelva.tts.ping' },
    { type: 'kelva.tts.speak', text: 'Hello', lang: 'en-US', rate: 1 },
    { type: 'kelva.tts.stop' },
  ];
  for (const message of messages) target.postMessage(message, '*');
  window.addEventListener('message', (event: MessageEvent<KelvaShell.PongMessage | KelvaShell.SpeechMessage>) => {
    if (event.data.type === 'kelva.tts.pong') void identity;
  });
}

function misuse(shell: KelvaShell.Api): void {
  // @ts-expect-error text is required
  void shell.invoke('tts_speak', {});
  // @ts-expect-error the arguments object is required
  void shell.invoke('tts_speak');
  // @ts-expect-error rate is a number
  void shell.invoke('tts_speak', { text: 'x', rate: '1.0' });
  // @ts-expect-error filename is required
  void shell.invoke('kelva_update_begin', { total: 10 });
  // @ts-expect-error data is a string
  void shell.invoke('kelva_update_chunk', { data: new Uint8Array(1) });
  // @ts-expect-error no such command
  void shell.invoke('tts_speek');
  // @ts-expect-error the install answers a path, not a number
  const path: Promise<number> = shell.invoke('kelva_update_install');
  void path;
  // @ts-expect-error the availability answer is a boolean
  const available: Promise<string> = shell.invoke('tts_available');
  void available;
  // @ts-expect-error progress has no `done`
  void shell.event.listen('kelva://update-progress', ({ payload }) => payload.done);
  // @ts-expect-error no such speech message
  const shout: KelvaShell.SpeechMessage = { type: 'kelva.tts.shout' };
  void shout;
  // @ts-expect-error a speak needs its text
  const silent: KelvaShell.SpeechMessage = { type: 'kelva.tts.speak' };
  void silent;
  // @ts-expect-error kelvaShell is absent outside the shell
  void window.kelvaShell.invoke('tts_stop');
  // @ts-expect-error the refusal text has its fixed form
  const refusal: KelvaShell.RefusalText = 'tts_speak refused';
  void refusal;
}

export async function main(): Promise<void> {
  const shell = window.kelvaShell;
  if (!shell || window.__KELVA_DESKTOP__ !== true) return;
  await identity(shell);
  await speak(shell, 'سلام');
  await update(shell, new Uint8Array([35, 33]), () => {});
  await ownEvents(shell);
  speechMessages(window.parent);
  misuse(shell);
}
