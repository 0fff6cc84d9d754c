// The few WebDriver commands the tests use, over the driver's HTTP API.
const elementKey = 'element-6066-11e4-a52e-4f735466cecf';
const commandTimeoutMs = 30000;

export class WebDriverError extends Error {
  constructor(method, path, status, value) {
    super(`${method} ${path}: ${status} ${value?.error ?? ''}: ${value?.message ?? JSON.stringify(value)}`);
  }
}

async function request(base, method, path, body, timeoutMs = commandTimeoutMs) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const text = await response.text();
  const { value } = text ? JSON.parse(text) : { value: null };
  if (!response.ok) throw new WebDriverError(method, path, response.status, value);
  return value;
}

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  static async create(base, capabilities = {}, { timeoutMs = 20000 } = {}) {
    const value = await request(base, 'POST', '/session', { capabilities }, timeoutMs);
    return new Session(base, value.sessionId);
  }

  #call(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  navigate(url) {
    return this.#call('POST', '/url', { url });
  }

  url() {
    return this.#call('GET', '/url');
  }

  // Reloads the current top-level document and waits for it to load.
  refresh() {
    return this.#call('POST', '/refresh', {});
  }

  windowRect() {
    return this.#call('GET', '/window/rect');
  }

  // `script` is a function body; its arguments arrive as `arguments`.
  execute(script, args = []) {
    return this.#call('POST', '/execute/sync', { script, args });
  }

  // The last argument the script receives is the callback that ends it.
  executeAsync(script, args = []) {
    return this.#call('POST', '/execute/async', { script, args });
  }

  async findElement(css) {
    const value = await this.#call('POST', '/element', { using: 'css selector', value: css });
    return value[elementKey];
  }

  async switchToFrame(css) {
    const element = await this.findElement(css);
    return this.#call('POST', '/frame', { id: { [elementKey]: element } });
  }

  switchToTopFrame() {
    return this.#call('POST', '/frame', { id: null });
  }

  // The text of the user prompt on screen (an alert, or the leave-page question).
  alertText() {
    return this.#call('GET', '/alert/text');
  }

  acceptAlert() {
    return this.#call('POST', '/alert/accept', {});
  }

  dismissAlert() {
    return this.#call('POST', '/alert/dismiss', {});
  }

  delete() {
    return this.#call('DELETE', '');
  }
}
