// Builds the page from its sources: the folder of files that a web server serves (and the page
// keeps for offline use), and the one-file form, which holds everything inline.
//
//   node web/build_page.mjs --npm DIR --module FILE --folder DIR --single FILE
//
// --npm: the folder whose node_modules has the page's npm packages (esbuild among them);
// --module: the program's module as the page runs it; --folder: the page's folder, made anew;
// --single: the one-file form.
import {createHash} from 'node:crypto';
import {mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {dirname, join, relative, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import {deflateSync} from 'node:zlib';

const web = dirname(fileURLToPath(import.meta.url));

function options(args) {
    const found = {};
    for (let i = 0; i < args.length; i += 2) {
        if (!args[i].startsWith('--') || i + 1 >= args.length)
            throw new Error(`unexpected argument ${args[i]}`);
        found[args[i].slice(2)] = resolve(args[i + 1]);
    }
    for (const name of ['npm', 'module', 'folder', 'single']) {
        if (!found[name]) throw new Error(`--${name} is missing`);
    }
    return found;
}

// The icon: the sixteen bits of 1.0 in binary16 on the page's colour, sign, exponent and fraction
// in colours of their own, bright where a bit is 1.
const kIconBits = '0011110000000000';
function iconCells(size) {
    const margin = size * 0.14;
    const step = (size - 2 * margin) / 4;
    const gap = step * 0.12;
    return [...kIconBits].map((bit, i) => {
        const field = i === 0 ? 'sign' : i < 6 ? 'exponent' : 'fraction';
        const colours = {
            sign: ['#f2b8b0', '#7a4a52'],
            exponent: ['#ffd75e', '#5f6f52'],
            fraction: ['#ffffff', '#3f6f9f'],
        };
        return {
            x: margin + (i % 4) * step + gap / 2,
            y: margin + Math.floor(i / 4) * step + gap / 2,
            side: step - gap,
            colour: colours[field][bit === '1' ? 0 : 1],
        };
    });
}
const kIconBackground = '#1f5f99';

function iconSvg() {
    const cells = iconCells(512).map(
        ({x, y, side, colour}) =>
            `<rect x="${x.toFixed(1)}" y="${y.toFixed(1)}" width="${side.toFixed(1)}" ` +
            `height="${side.toFixed(1)}" rx="${(side * 0.12).toFixed(1)}" fill="${colour}"/>`);
    return '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512">' +
        `<rect width="512" height="512" rx="96" fill="${kIconBackground}"/>${
               cells.join('')}</svg>\n`;
}

const kCrcTable = Array.from({length: 256}, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k)
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});
function crc32(bytes) {
    let c = 0xffffffff;
    for (const byte of bytes)
        c = kCrcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

function pngChunk(type, data) {
    const chunk = Buffer.alloc(12 + data.length);
    chunk.writeUInt32BE(data.length, 0);
    chunk.write(type, 4, 'latin1');
    data.copy(chunk, 8);
    chunk.writeUInt32BE(crc32(chunk.subarray(4, 8 + data.length)), 8 + data.length);
    return chunk;
}

// The icon as a PNG of `size` pixels a side (no rounded corners: platforms mask icons their way).
function iconPng(size) {
    const rgb = (hex) => [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
    const cells = iconCells(size);
    const rows = Buffer.alloc(size * (1 + 3 * size));
    for (let y = 0; y < size; ++y) {
        rows[y * (1 + 3 * size)] = 0;  // no filter
        for (let x = 0; x < size; ++x) {
            const cell = cells.find(
                (c) => x + 0.5 >= c.x && x + 0.5 < c.x + c.side && y + 0.5 >= c.y &&
                    y + 0.5 < c.y + c.side);
            const colour = rgb(cell ? cell.colour : kIconBackground);
            Buffer.from(colour).copy(rows, y * (1 + 3 * size) + 1 + 3 * x);
        }
    }
    const header = Buffer.alloc(13);
    header.writeUInt32BE(size, 0);
    header.writeUInt32BE(size, 4);
    header.set([8, 2, 0, 0, 0], 8);  // 8 bits, RGB
    return Buffer.concat([
        Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), pngChunk('IHDR', header),
        pngChunk('IDAT', deflateSync(rows, {level: 9})), pngChunk('IEND', Buffer.alloc(0))
    ]);
}

// The licences of the packages whose code the page's scripts carry.
function licences(modules) {
    const packages = [
        ['@xterm/xterm', 'LICENSE'],
        ['@xterm/addon-fit', 'LICENSE'],
        ['@bjorn3/browser_wasi_shim', 'LICENSE-MIT'],
        ['@bjorn3/browser_wasi_shim', 'LICENSE-APACHE'],
    ];
    return packages
        .map(([name, file]) => {
            const text = readFileSync(join(modules, name, file), 'utf8').trim();
            return `${name} (${file}):\n\n${text}\n`;
        })
        .join('\n\n');
}

function filesOf(folder) {
    const found = [];
    for (const entry of readdirSync(folder, {withFileTypes: true})) {
        const path = join(folder, entry.name);
        if (entry.isDirectory())
            found.push(...filesOf(path));
        else
            found.push(path);
    }
    return found;
}

async function main() {
    const {npm, module, folder, single} = options(process.argv.slice(2));
    const modules = join(npm, 'node_modules');
    const esbuild = createRequire(join(npm, 'package.json'))('esbuild');
    rmSync(folder, {recursive: true, force: true});
    mkdirSync(folder, {recursive: true});

    const common = {
        bundle: true,
        minify: true,
        write: false,
        nodePaths: [modules],
        target: ['chrome110', 'firefox115', 'safari16'],
        legalComments: 'none',
        logLevel: 'error',
    };
    const [boot, page, worker, style] = await Promise.all([
        esbuild.build({...common, entryPoints: [join(web, 'boot.js')], format: 'esm'}),
        esbuild.build({...common, entryPoints: [join(web, 'page.js')], format: 'esm'}),
        esbuild.build({...common, entryPoints: [join(web, 'worker.js')], format: 'iife'}),
        esbuild.build({...common, entryPoints: [join(web, 'style.css')]}),
    ]);
    const text = (result) => result.outputFiles[0].text;
    const moduleBytes = readFileSync(module);
    const html = readFileSync(join(web, 'index.html'), 'utf8');
    const licenceText = licences(modules);

    const write = (name, data) => writeFileSync(join(folder, name), data);
    write('index.html', html);
    write('boot.js', text(boot));
    write('page.js', text(page));
    write('worker.js', text(worker));
    write('style.css', text(style));
    write('realbits.wasm', moduleBytes);
    write('manifest.json', readFileSync(join(web, 'manifest.json')));
    write('icon.svg', iconSvg());
    write('icon-192.png', iconPng(192));
    write('icon-512.png', iconPng(512));
    write('licences.txt', licenceText);

    // The service worker keeps every file of the folder; its version is their contents'.
    const kept = filesOf(folder).map((path) => relative(folder, path).split('\\').join('/')).sort();
    const hash = createHash('sha256');
    for (const name of kept) {
        hash.update(name);
        hash.update(readFileSync(join(folder, name)));
    }
    let serviceWorker = readFileSync(join(web, 'sw.js'), 'utf8');
    for (const [from, to] of [
             [
                 `const kVersion = 'unbuilt';`,
                 `const kVersion = '${hash.digest('hex').slice(0, 16)}';`
             ],
             ['const kFiles = [];', `const kFiles = ${JSON.stringify(['./', ...kept])};`],
    ]) {
        if (!serviceWorker.includes(from)) throw new Error(`sw.js has no line ${from}`);
        serviceWorker = serviceWorker.replace(from, to);
    }
    write('sw.js', serviceWorker);

    // The one-file form: the styles, the page's script, the worker's script and the module in
    // the page itself. No manifest and no service worker: it is its own copy.
    const inlineSafe = (name, code) => {
        if (/<\/script|<!--/i.test(code)) throw new Error(`${name} cannot go inline as it is`);
        return code;
    };
    const head = html.replace(/ *<link rel="manifest"[^>]*>\n/, '')
                     .replace(
                         /<link rel="icon"[^>]*>/,
                         `<link rel="icon" href="data:image/svg+xml;base64,${
                             Buffer.from(iconSvg()).toString('base64')}">`)
                     .replace(/<link rel="stylesheet"[^>]*>/, () => `<style>${text(style)}</style>`)
                     .replace(/ *<script type="module" src="boot.js" async><\/script>\n/, '')
                     .replace(/ *<script type="module" src="page.js"><\/script>\n/, '');
    const body = `<script type="application/wasm-base64" id="realbits-module">${
                     moduleBytes.toString('base64')}</script>\n` +
        `<script type="text/plain" id="realbits-worker">${
                     inlineSafe('worker.js', text(worker))}</script>\n` +
        // The boot first, so that the program starts while the page's script is evaluated.
        `<script type="module">${inlineSafe('boot.js', text(boot))}</script>\n` +
        `<script type="module">${inlineSafe('page.js', text(page))}</script>\n`;
    const notice = 'This browser does not run the page from a file: serve it with a web server ' +
        '(for example <code>python3 -m http.server</code>) or open it in a current browser.';
    const singleHtml = head.replace(/(<p id="notice" role="alert">)[^\n]*(<\/p>)/, `$1${notice}$2`)
                           .replace('</body>', () => `${body}</body>`) +
        `<!--\nThe scripts of this page carry code of these packages:\n\n${
                           licenceText.replace(/--/g, '- -')}-->\n`;
    if (singleHtml === html) throw new Error('index.html does not have the expected form');
    writeFileSync(single, singleHtml);

    const sizes = kept.map((name) => `${name} ${statSync(join(folder, name)).size}`);
    process.stdout.write(`page: ${folder} (${sizes.join(', ')}); one file: ${single}\n`);
}

main().catch((error) => {
    process.stderr.write(`build_page.mjs: ${error.message}\n`);
    process.exit(1);
});
