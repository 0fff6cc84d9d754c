// TypeScript declarations for the page API of the Kelva desktop shell:
// `window.kelvaShell`, the program's six commands, the built-in commands, the
// update progress event and the speech messages. The reference is page-api.md
// beside this file. Use it as a global script file, for example
// `/// <reference path="kelva-shell.d.ts" />` or through `files` in tsconfig.json.

declare namespace KelvaShell {
  /** Arguments of a command that takes none: any object is accepted and ignored. */
  type NoArgs = { readonly [key: string]: unknown };

  /** Every failed call rejects its promise with a plain string, never an Error. */
  type ErrorText = string;

  /** The access policy refused the call: the page, frame, window or command is not admitted. */
  type RefusalText = `Command ${string} not allowed by ACL`;

  /** A missing or mistyped argument, e.g. invalid args `text` for command `tts_speak`: command tts_speak missing required key text. */
  type ArgumentErrorText = `invalid args \`${string}\` for command \`${string}\`: ${string}`;

  /** The call itself was malformed: a body that is not JSON, `args` that is not an object, a body over 32 MiB. */
  type MalformedCallText = `malformed call: ${string}`;

  /** The page could not reach the shell at all. */
  type CallFailureText = `call of ${string} failed: ${string}`;

  /** The update directory `kelva-update` is a symbolic link, another user's, or writable by others. */
  type UpdateDirectoryText = `update directory ${string} ${
    | 'is a symbolic link'
    | 'is owned by another user'
    | 'is writable by other users'}`;

  /** Known texts plus the operating system's own descriptions (file, process start). */
  type WithSystemText<Known extends string> = Known | (string & {});

  /** The program's commands. Open for declaration merging. */
  interface Commands {
    /** Whether the speech engine (spd-say) exists; asked once per process. */
    tts_available: { args: NoArgs; result: boolean; error: never };
    /** Cancels current speech and speaks `text`; answers without waiting for the speech to end. */
    tts_speak: {
      args: {
        text: string;
        /** A language tag such as "fa-IR"; absent or null: the engine's default. */
        lang?: string | null;
        /** 0.1 to 2.0; absent or null: 1.0. */
        rate?: number | null;
      };
      result: null;
      error: WithSystemText<'no tts backend'>;
    };
    /** Silences current speech. */
    tts_stop: { args: NoArgs; result: null; error: never };
    /** Starts a download of an installer; answers the installer's path. */
    kelva_update_begin: {
      args: {
        /** Cleaned to ASCII letters, digits, "-", "." and "_"; must end in .exe, .msi, .AppImage or .deb. */
        filename: string;
        /** Size in bytes, written as a whole number (not 5.0, 1e3, -1 or "100"); absent, null or 0: unknown. */
        total?: number | null;
      };
      result: string;
      error: WithSystemText<'bad installer name' | 'unsupported installer kind' | UpdateDirectoryText>;
    };
    /** Appends the next Base64 piece; answers the bytes received so far. */
    kelva_update_chunk: {
      args: { data: string };
      result: number;
      error: WithSystemText<'bad base64' | 'no download in progress'>;
    };
    /** Starts the downloaded installer and answers its path; the shell ends itself about 900 ms later. */
    kelva_update_install: {
      args: NoArgs;
      result: string;
      error: WithSystemText<'no download in progress' | 'incomplete download' | 'size mismatch'>;
    };
  }

  /** The shell's built-in commands that pages call directly. */
  interface BuiltinCommands {
    'app.name': { args: NoArgs; result: string; error: never };
    'app.version': { args: NoArgs; result: string; error: never };
    'app.identifier': { args: NoArgs; result: string; error: never };
    'app.shell_version': { args: NoArgs; result: string; error: never };
    'window.label': { args: NoArgs; result: string; error: never };
    'window.title': { args: NoArgs; result: string; error: never };
    'window.is_maximized': { args: NoArgs; result: boolean; error: never };
    'webview.label': { args: NoArgs; result: string; error: never };
    'webview.url': { args: NoArgs; result: string; error: never };
    'path.join': { args: { parts: string[] }; result: string; error: never };
    'path.basename': { args: { path: string }; result: string; error: never };
    'path.dirname': { args: { path: string }; result: string; error: never };
    'path.extname': { args: { path: string }; result: string; error: never };
    'event.unlisten': { args: { id: number }; result: null; error: 'unknown listener' };
    'event.emit': { args: { event: string; payload?: unknown }; result: null; error: never };
  }

  type AllCommands = Commands & BuiltinCommands;
  type CommandName = keyof AllCommands;
  type CommandArgs<C extends CommandName> = AllCommands[C]['args'];
  type CommandResult<C extends CommandName> = AllCommands[C]['result'];

  /** What a call of `C` can reject with: its own texts and those every call can meet. */
  type CommandError<C extends CommandName> =
    | AllCommands[C]['error']
    | RefusalText
    | ArgumentErrorText
    | MalformedCallText
    | CallFailureText;

  /** Commands whose arguments are all optional may be called without an object. */
  type ArgsParameter<C extends CommandName> = {} extends CommandArgs<C> ? [args?: CommandArgs<C>] : [args: CommandArgs<C>];

  /** Payload of `kelva://update-progress`, sent after every stored piece. */
  interface UpdateProgress {
    /** Bytes stored so far. */
    received: number;
    /** The `total` announced by kelva_update_begin; 0 when none was. */
    total: number;
    /** 0 to 100, rounded half away from zero; -1 when no total was announced. */
    percent: number;
  }

  /** The shell's own events by name. */
  interface Events {
    'kelva://update-progress': UpdateProgress;
  }

  /** What a listener receives. */
  interface Event<Payload> {
    event: string;
    /** The listener's id, as `event.unlisten` takes it. */
    id: number;
    payload: Payload;
  }

  type Unlisten = () => Promise<void>;

  interface EventApi {
    listen<E extends keyof Events>(event: E, handler: (event: Event<Events[E]>) => void): Promise<Unlisten>;
    /** Events that pages emit themselves; event names are 1 to 256 letters, digits or -_.:/ */
    listen<Payload = unknown>(event: string, handler: (event: Event<Payload>) => void): Promise<Unlisten>;
    unlisten(id: number): Promise<null>;
    /** Sends an event to every listener of every admitted page. */
    emit(event: string, payload?: unknown): Promise<null>;
  }

  interface AppApi {
    getName(): Promise<string>;
    getVersion(): Promise<string>;
    getIdentifier(): Promise<string>;
    getShellVersion(): Promise<string>;
  }

  interface Api {
    /** Calls a command; the promise rejects with a string (see CommandError). */
    invoke<C extends CommandName>(command: C, ...args: ArgsParameter<C>): Promise<CommandResult<C>>;
    readonly event: EventApi;
    readonly app: AppApi;
  }

  /** Asks the shell to speak; posted by the panel to its parent frame. */
  interface SpeakMessage {
    type: 'kelva.tts.speak';
    /** Cut to 400 UTF-16 code units, then trimmed; an empty result is dropped. */
    text: string;
    /** Default "fa-IR"; the empty string is passed on as it is. */
    lang?: string;
    /** Above 0 and at most 2; anything else becomes 1.0. */
    rate?: number;
  }

  interface StopMessage {
    type: 'kelva.tts.stop';
  }

  /** Answered with a PongMessage only when native speech exists; silence means it does not. */
  interface PingMessage {
    type: 'kelva.tts.ping';
  }

  interface PongMessage {
    type: 'kelva.tts.pong';
  }

  /** The messages the shell's bridge answers. */
  type SpeechMessage = SpeakMessage | StopMessage | PingMessage;
}

interface Window {
  /** Present in every frame of the shell's window; absent in an ordinary browser. */
  readonly kelvaShell?: KelvaShell.Api;
  /** True in the top-level documents of the shell's window. */
  readonly __KELVA_DESKTOP__?: true;
}
