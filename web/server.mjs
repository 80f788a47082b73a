// Serves the page's folder on this machine, with nothing allowed from elsewhere (the page runs
// from any static server; this one also isolates it from other origins):
//
//   node web/server.mjs [FOLDER] [--port N] [--host ADDRESS]
//
// FOLDER defaults to build-wasm/page, the port to 8080 (0: any free port), the address to
// 127.0.0.1. Only GET and HEAD of files inside the folder are answered.
import {readFile, realpath, stat} from 'node:fs/promises';
import {createServer} from 'node:http';
import {extname, join, resolve, sep} from 'node:path';
import {fileURLToPath} from 'node:url';
import {gzipSync} from 'node:zlib';

const kTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.json': 'application/json; charset=utf-8',
    '.wasm': 'application/wasm',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
    '.txt': 'text/plain; charset=utf-8',
};

// Every response: cross-origin isolated, and the page may load, run and connect to nothing but
// this server (the terminal widget sets styles of its own, hence inline styles; the program is
// compiled WebAssembly; its worker, service worker and manifest come from here too).
const kHeaders = {
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
    'Cross-Origin-Resource-Policy': 'same-origin',
    'Content-Security-Policy': `default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; ` +
        `style-src 'self' 'unsafe-inline'; img-src 'self' data:; object-src 'none'; ` +
        `base-uri 'none'; frame-ancestors 'none'; form-action 'none'`,
    'X-Content-Type-Options': 'nosniff',
    'Referrer-Policy': 'no-referrer',
    'Cache-Control': 'no-cache',
};

// The file a request path names inside `root` (a real path), or null when it names none there,
// also through a symbolic link.
async function fileFor(root, url) {
    let path;
    try {
        path = decodeURIComponent(url.split(/[?#]/)[0]);
    } catch {
        return null;
    }
    if (!path.startsWith('/') || path.includes('\0')) return null;
    if (path.endsWith('/')) path += 'index.html';
    const file = await realpath(resolve(root, '.' + path)).catch(() => null);
    return file && file.startsWith(root + sep) ? file : null;
}

async function answer(root, request, response, cache) {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
        response.writeHead(405, {...kHeaders, Allow: 'GET, HEAD', 'Content-Type': 'text/plain'});
        response.end('method not allowed\n');
        return {status: 405, bytes: 0};
    }
    const file = await fileFor(root, request.url);
    let info = null;
    if (file) info = await stat(file).catch(() => null);
    if (!info || !info.isFile()) {
        response.writeHead(404, {...kHeaders, 'Content-Type': 'text/plain'});
        response.end('not found\n');
        return {status: 404, bytes: 0};
    }
    // A browser that has the file (its service worker keeping the page's files, for one) asks
    // whether it changed: the same size and time of change is the same file.
    const tag = `W/"${info.size.toString(36)}-${Math.round(info.mtimeMs).toString(36)}"`;
    const headers = {
        ...kHeaders,
        'Content-Type': kTypes[extname(file)] ?? 'application/octet-stream',
        ETag: tag,
    };
    const known = (request.headers['if-none-match'] ?? '').split(',').map((each) => each.trim());
    if (known.includes(tag)) {
        response.writeHead(304, headers);
        response.end();
        return {status: 304, bytes: 0};
    }
    let body = await readFile(file);
    if (/\bgzip\b/.test(request.headers['accept-encoding'] ?? '') &&
        !/^image\/png/.test(headers['Content-Type'])) {
        const key = `${file}:${info.mtimeMs}:${info.size}`;
        if (!cache.has(key)) cache.set(key, gzipSync(body));
        body = cache.get(key);
        headers['Content-Encoding'] = 'gzip';
        headers.Vary = 'Accept-Encoding';
    }
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers);
    response.end(request.method === 'HEAD' ? undefined : body);
    return {status: 200, bytes: request.method === 'HEAD' ? 0 : body.length};
}

// Starts serving `folder`; `onServed({ url, status, bytes })` hears of every answer (bytes: the
// body as sent). Resolves to { server, url } once it listens.
export async function startServer({folder, host = '127.0.0.1', port = 8080, onServed = () => {}}) {
    const root = await realpath(resolve(folder));
    const cache = new Map();
    const server = createServer((request, response) => {
        answer(root, request, response, cache)
            .then(({status, bytes}) => onServed({url: request.url, status, bytes}))
            .catch(() => {
                if (!response.headersSent) response.writeHead(500, kHeaders);
                response.end();
            });
    });
    return new Promise((done, failed) => {
        server.once('error', failed);
        server.listen(port, host, () => {
            const {port: listening} = server.address();
            const name = host.includes(':') ? `[${host}]` : host;
            done({server, url: `http://${name}:${listening}/`});
        });
    });
}

async function main(args) {
    let folder = 'build-wasm/page';
    let port = 8080;
    let host = '127.0.0.1';
    for (let i = 0; i < args.length; ++i) {
        if (args[i] === '--port')
            port = Number(args[++i]);
        else if (args[i] === '--host')
            host = args[++i];
        else
            folder = args[i];
    }
    if (!Number.isInteger(port) || port < 0 || port > 65535) {
        process.stderr.write('server.mjs: the port must be a number from 0 to 65535\n');
        process.exit(2);
    }
    const index = await stat(join(folder, 'index.html')).catch(() => null);
    if (!index) {
        process.stderr.write(
            `server.mjs: ${folder} holds no page; build it first (the target realbits_page)\n`);
        process.exit(2);
    }
    let url;
    try {
        ({url} = await startServer({folder, host, port}));
    } catch (error) {
        if (error.code !== 'EADDRINUSE') throw error;
        process.stderr.write(
            `server.mjs: port ${port} on ${host} is in use; choose another with ` +
            '--port N (--port 0 takes any free port)\n');
        process.exit(1);
    }
    process.stdout.write(`realbits page: open ${url} (Ctrl+C stops the server)\n`);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    main(process.argv.slice(2)).catch((error) => {
        process.stderr.write(`server.mjs: ${error.message}\n`);
        process.exit(1);
    });
}
