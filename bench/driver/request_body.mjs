// A request's body as text. Past `limit` characters the request is dropped:
// the servers only take small marks and reports.
export function readBody(request, { limit = Infinity } = {}) {
  return new Promise((resolve, reject) => {
    let text = '';
    request.setEncoding('utf8');
    request.on('data', (chunk) => {
      text += chunk;
      if (text.length > limit) request.destroy();
    });
    request.on('end', () => resolve(text));
    request.on('error', reject);
  });
}
