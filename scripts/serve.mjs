// usage: node scripts/serve.mjs FOLDER [PORT]
// Serves a folder on 127.0.0.1 (port 8080 by default), as a production's viewer pages need.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.json': 'application/json',
  '.png': 'image/png', '.jpg': 'image/jpeg', '.svg': 'image/svg+xml', '.wasm': 'application/wasm',
};

/// Starts serving `folder`, and gives the server once it listens; rejects when it cannot listen.
export function serve(folder, port = 0) {
  const root = normalize(folder);
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = normalize(join(root, path));
    if (file !== root && !file.startsWith(root + sep)) return response.writeHead(403).end();
    try {
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

/// Says what is wrong in one line, and ends with a failure.
function refuse(message, status = 1) {
  console.error(`serve: ${message}`);
  process.exit(status);
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [folder, port = '8080', ...rest] = process.argv.slice(2);
  if (!folder || rest.length) refuse('usage: node scripts/serve.mjs FOLDER [PORT]', 2);
  if (!/^\d{1,5}$/.test(port) || Number(port) > 65535) refuse(`PORT is a number from 0 to 65535, not ${port}`, 2);
  if (!(await stat(folder).catch(() => null))?.isDirectory()) refuse(`there is no folder ${folder}`);
  const server = await serve(folder, Number(port)).catch((error) => refuse(error.code === 'EADDRINUSE'
    ? `port ${port} is taken; give another: node scripts/serve.mjs ${folder} PORT`
    : `cannot listen on 127.0.0.1:${port}: ${error.message}`));
  console.log(`serving ${folder} on http://127.0.0.1:${server.address().port}/`);
}
