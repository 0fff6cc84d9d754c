// A private X server per test file. -displayfd lets the server pick a display
// number that no other server on this machine holds; -noreset keeps it from
// resetting when one shell quits, which a shell starting in that moment sees
// as no display at all.
import { launch } from './processes.mjs';

export async function startXvfb({ timeoutMs = 15000 } = {}) {
  const server = launch('Xvfb', ['-displayfd', '3', '-noreset', '-nolisten', 'tcp', '-screen', '0', '1920x1080x24'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`Xvfb gave no display within ${timeoutMs} ms:\n${server.stderr}`)), timeoutMs);
    server.child.stdio[3].setEncoding('utf8');
    server.child.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve(text.trim());
      }
    });
    server.exited.then(({ code }) => {
      clearTimeout(timer);
      reject(new Error(`Xvfb exited with ${code}:\n${server.stderr}`));
    });
  }).catch(async (error) => {
    await server.stop();
    throw error;
  });
  return { display: `:${number}`, number: Number(number), stop: () => server.stop() };
}
