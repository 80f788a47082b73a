// The page's local server: every answer cross-origin isolated and limited to this server, files of
// the folder only (no way out of it, also not through a symbolic link), the bytes of the file as
// they are (compressed when the browser asks for it, not again when it has them), and GET and
// HEAD only; as a command, a port in use is said in words that name --port.
//
//   node tests/web/server_test.mjs
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync} from 'node:fs';
import {request} from 'node:http';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';
import {gunzipSync} from 'node:zlib';

const repository = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const {startServer} = await import(join(repository, 'web/server.mjs'));

const place = mkdtempSync(join(tmpdir(), 'realbits-server-'));
const folder = join(place, 'page');
const wasm = Buffer.from([0, 97, 115, 109, 1, 0, 0, 0]);
let server;
let origin;
const served = [];

before(async () => {
    mkdirSync(join(folder, 'vendor'), {recursive: true});
    writeFileSync(join(folder, 'index.html'), '<!DOCTYPE html><title>t</title>\n');
    writeFileSync(join(folder, 'vendor', 'a.js'), 'export const a = 1;\n');
    writeFileSync(join(folder, 'realbits.wasm'), wasm);
    writeFileSync(join(place, 'secret.txt'), 'outside\n');
    symlinkSync(join(place, 'secret.txt'), join(folder, 'link.txt'));
    ({server, url: origin} =
         await startServer({folder, port: 0, onServed: (answer) => served.push(answer)}));
});

after(() => {
    server?.close();
    rmSync(place, {recursive: true, force: true});
});

// One request, as a browser sends it; the raw path is sent as it stands.
function fetchRaw(path, {method = 'GET', headers = {}} = {}) {
    const {hostname, port} = new URL(origin);
    return new Promise((done, failed) => {
        const sent = request({hostname, port, path, method, headers}, (response) => {
            const chunks = [];
            response.on('data', (chunk) => chunks.push(chunk));
            response.on('end', () => done({
                                   status: response.statusCode,
                                   headers: response.headers,
                                   body: Buffer.concat(chunks)
                               }));
        });
        sent.on('error', failed);
        sent.end();
    });
}

describe('the local server', () => {
    const answers = [
        {
            path: '/',
            status: 200,
            type: 'text/html; charset=utf-8',
            body: '<!DOCTYPE html><title>t</title>\n'
        },
        {
            path: '/index.html?x=1',
            status: 200,
            type: 'text/html; charset=utf-8',
            body: '<!DOCTYPE html><title>t</title>\n'
        },
        {
            path: '/vendor/a.js',
            status: 200,
            type: 'text/javascript; charset=utf-8',
            body: 'export const a = 1;\n'
        },
        {
            path: '/realbits.wasm',
            status: 200,
            type: 'application/wasm',
            body: wasm.toString('latin1')
        },
        {path: '/missing.js', status: 404},
        {path: '/vendor', status: 404},
        {path: '/../secret.txt', status: 404},
        {path: '/vendor/../../secret.txt', status: 404},
        {path: '/%2e%2e/secret.txt', status: 404},
        {path: '/link.txt', status: 404},
        {path: '/index.html%00', status: 404},
        {path: '/%E0%A4%A', status: 404},
    ];
    for (const {path, status, type, body} of answers) {
        test(`GET ${path} is ${status}`, async () => {
            const answer = await fetchRaw(path);
            assert.equal(answer.status, status);
            assert.equal(answer.headers['cross-origin-opener-policy'], 'same-origin');
            assert.equal(answer.headers['cross-origin-embedder-policy'], 'require-corp');
            assert.match(answer.headers['content-security-policy'], /^default-src 'self';/);
            if (type) assert.equal(answer.headers['content-type'], type);
            if (body !== undefined) assert.equal(answer.body.toString('latin1'), body);
        });
    }

    test('a browser that takes gzip gets the same bytes compressed', async () => {
        const answer = await fetchRaw('/realbits.wasm', {headers: {'Accept-Encoding': 'gzip, br'}});
        assert.equal(answer.headers['content-encoding'], 'gzip');
        assert.deepEqual(gunzipSync(answer.body), wasm);
        assert.equal(served.at(-1).bytes, answer.body.length);
    });

    test('a file the browser has is not sent again unless it changed', async () => {
        const first = await fetchRaw('/vendor/a.js');
        assert.match(first.headers.etag, /^W\/"/);
        const again =
            await fetchRaw('/vendor/a.js', {headers: {'If-None-Match': first.headers.etag}});
        assert.deepEqual([again.status, again.body.length], [304, 0]);
        writeFileSync(join(folder, 'vendor', 'a.js'), 'export const a = 22;\n');
        const changed =
            await fetchRaw('/vendor/a.js', {headers: {'If-None-Match': first.headers.etag}});
        assert.deepEqual(
            [changed.status, changed.body.toString()], [200, 'export const a = 22;\n']);
        writeFileSync(join(folder, 'vendor', 'a.js'), 'export const a = 1;\n');
    });

    test('HEAD answers without a body; other methods are refused', async () => {
        const head = await fetchRaw('/vendor/a.js', {method: 'HEAD'});
        assert.deepEqual([head.status, head.body.length], [200, 0]);
        const post = await fetchRaw('/index.html', {method: 'POST'});
        assert.deepEqual([post.status, post.headers.allow], [405, 'GET, HEAD']);
    });
});

describe('the server as a command', () => {
    // Runs web/server.mjs with `args` until it ends or has said where it listens; resolves to
    // its exit status (null while it still runs, then it is stopped) and what it said.
    function serve(args) {
        const child = spawn(process.execPath, [join(repository, 'web/server.mjs'), ...args]);
        let out = '';
        let err = '';
        child.stdout.on('data', (chunk) => {
            out += chunk;
            if (out.includes('\n')) child.kill();
        });
        child.stderr.on('data', (chunk) => {
            err += chunk;
        });
        return new Promise((done) => child.on('close', (status) => done({status, out, err})));
    }

    test('a port in use ends it with a word of --port', async () => {
        const {port} = new URL(origin);
        const {status, out, err} = await serve([folder, '--port', port]);
        assert.deepEqual([status, out], [1, '']);
        assert.equal(
            err,
            `server.mjs: port ${port} on 127.0.0.1 is in use; choose another with --port N ` +
                '(--port 0 takes any free port)\n');
    });

    test('a free port: it says where to open the page', async () => {
        const {out, err} = await serve([folder, '--port', '0']);
        assert.match(
            out,
            /^realbits page: open http:\/\/127\.0\.0\.1:\d+\/ \(Ctrl\+C stops the server\)\n$/);
        assert.equal(err, '');
    });
});
