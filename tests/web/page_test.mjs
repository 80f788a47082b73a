// The page in a real browser: Debian's chromium, headless, driven by puppeteer-core. Each recorded
// run is typed into the terminal answer by answer, from the page's own server and from a plain
// static server; the terminal must then show the recorded console with each answer echoed after
// its prompt, and the downloaded result file must be the recorded one byte for byte. Random
// dialogues pasted at once must give what the machine's own build gives; a pasted 5,000-value
// REAL(16) run must keep its pace and its memory; Ctrl+C, Ctrl+D and New run must do what they
// say; the explorer, driven by clicks and keys, must show what the machine's own realbits explain
// --json says, in every format; the page must load offline after one visit, open from disk in its
// one-file form, keep its text inside its boxes at a desktop's, a phone's and a 200% zoomed size,
// and pass axe-core with no serious or critical finding. No request may leave the local servers.
// Prints the page's weight, the time to the first prompt and the long run's figures, and saves
// screenshots (the dialogue, the explorer and the glossary at each size).
//
//   node tests/web/page_test.mjs
//
// Settings (environment): REALBITS_PAGE_DIR, the built page (build-wasm/page);
// REALBITS_PAGE_SINGLE, its one-file form (build-wasm/realbits.html); REALBITS_NPM_DIR, the npm
// folder with puppeteer-core and axe-core (build-wasm/web/npm); REALBITS_ARTIFACTS_DIR, where the
// screenshots go (build-wasm/page-test-artifacts); REALBITS_CHROMIUM, the browser (default:
// chromium or chromium-browser on PATH); REALBITS_REFERENCE_BINARY, the machine's own build
// (build/app/realbits), and REALBITS_MAKE_DIALOGUE, its dialogue maker
// (build/bench/realbits_make_dialogue); REALBITS_PAGE_DIALOGUES, the number of random dialogues
// (100); REALBITS_STATIC_SERVER, the plain static server's command, given the folder to serve and
// printing its address ("python3 -m http.server" by default: see startStaticServer).
import assert from 'node:assert/strict';
import {spawn, spawnSync} from 'node:child_process';
import {cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync} from 'node:fs';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {delimiter, dirname, join, resolve} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {fileURLToPath, pathToFileURL} from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const repository = resolve(here, '../..');
const setting = (name, fallback) => resolve(process.env[name] ?? join(repository, fallback));
const pageDir = setting('REALBITS_PAGE_DIR', 'build-wasm/page');
const singlePage = setting('REALBITS_PAGE_SINGLE', 'build-wasm/realbits.html');
const npmDir = setting('REALBITS_NPM_DIR', 'build-wasm/web/npm');
const artifactsDir = setting('REALBITS_ARTIFACTS_DIR', 'build-wasm/page-test-artifacts');
const reference = setting('REALBITS_REFERENCE_BINARY', 'build/app/realbits');
const makeDialogue = setting('REALBITS_MAKE_DIALOGUE', 'build/bench/realbits_make_dialogue');
const dialogueCount = Number(process.env.REALBITS_PAGE_DIALOGUES ?? 100);
const goldenDir = join(repository, 'tests/golden');

const requireNpm = createRequire(join(npmDir, 'package.json'));
const puppeteer = requireNpm('puppeteer-core');
const axeSource = readFileSync(requireNpm.resolve('axe-core/axe.min.js'), 'utf8');
const {startServer} = await import(pathToFileURL(join(repository, 'web/server.mjs')));

function findChromium() {
    if (process.env.REALBITS_CHROMIUM) return process.env.REALBITS_CHROMIUM;
    for (const folder of (process.env.PATH ?? '').split(delimiter)) {
        for (const name of ['chromium', 'chromium-browser']) {
            if (folder && existsSync(join(folder, name))) return join(folder, name);
        }
    }
    throw new Error('no chromium on PATH; name it in REALBITS_CHROMIUM');
}

// The prompts after which the program reads an answer.
const kPrompts = [
    ' REAL(kind). Introdu "kind" (4;8;16): ',
    ' Introdu C (<=8 char): ',
    ' Introdu x: ',
    ' Alt "x" (Y,y,/char): ',
];
const kStopLine = 'realbits: error (200): program aborting due to control-C event';

function golden(name) {
    const folder = join(goldenDir, name);
    const resultFile = readdirSync(folder).find((file) => file.endsWith('.rez'));
    const text = (file) => readFileSync(join(folder, file), 'latin1');
    const answers = text('stdin.txt').split('\n');
    if (answers[answers.length - 1] === '') answers.pop();
    return {
        name,
        answers,
        console: text('stdout.txt'),
        status: Number(text('exit-status.txt').trim()),
        resultFile,
        resultBytes: readFileSync(join(folder, resultFile)),
    };
}

// What a terminal shows of a recorded run whose answers are typed: the console output with each
// answer and its line end echoed right after the prompt it answers.
function consoleWithAnswers(run) {
    let shown = '';
    let position = 0;
    for (const answer of run.answers) {
        let next = -1;
        let prompt = '';
        for (const candidate of kPrompts) {
            const at = run.console.indexOf(candidate, position);
            if (at >= 0 && (next < 0 || at < next)) [next, prompt] = [at, candidate];
        }
        assert.ok(
            next >= 0, `no prompt left for the answer ${JSON.stringify(answer)} of ${run.name}`);
        const end = next + prompt.length;
        shown += run.console.slice(position, end) + answer + '\n';
        position = end;
    }
    return shown + run.console.slice(position);
}

// Lines as a terminal screen holds them: without trailing blanks, no empty lines at the end.
function screenLines(text) {
    const lines = text.split('\n').map((line) => line.trimEnd());
    while (lines.length > 0 && lines[lines.length - 1] === '')
        lines.pop();
    return lines;
}

// The machine's own build on `input` in a fresh folder: its outputs, status and files.
function referenceRun(input) {
    const folder = mkdtempSync(join(tmpdir(), 'realbits-reference-'));
    try {
        const run = spawnSync(reference, [], {cwd: folder, input, maxBuffer: 1 << 28});
        const files =
            readdirSync(folder).map((name) => ({name, bytes: readFileSync(join(folder, name))}));
        return {
            stdout: run.stdout.toString('utf8'),
            stderr: run.stderr.toString('utf8'),
            status: run.status,
            files,
        };
    } finally {
        rmSync(folder, {recursive: true, force: true});
    }
}

// A plain static server of `folder` on a free port of this machine: python's http.server, which
// sends no header of its own choosing. Resolves to { url, stop }.
function startStaticServer(folder) {
    const command = (process.env.REALBITS_STATIC_SERVER ?? 'python3 -u -m http.server').split(' ');
    const child = spawn(
        command[0], [...command.slice(1), '--bind', '127.0.0.1', '0'],
        {cwd: folder, stdio: ['ignore', 'pipe', 'pipe']});
    return new Promise((done, failed) => {
        let said = '';
        const timer =
            setTimeout(() => failed(new Error(`no address from ${command.join(' ')}`)), 10000);
        child.on('error', failed);
        child.stdout.on('data', (chunk) => {
            said += chunk;
            const match = / port (\d+)/.exec(said);
            if (!match) return;
            clearTimeout(timer);
            done({url: `http://127.0.0.1:${match[1]}/`, stop: () => child.kill()});
        });
        child.stderr.resume();
    });
}

// What the page and its workers hold once what they no longer use is collected, and the memory
// it took is given back (which the collector does a moment after it).
async function collectGarbage(page) {
    for (let round = 0; round < 2; ++round) {
        for (const client of [page._client(), ...page.workers().map((worker) => worker.client)]) {
            await client.send('HeapProfiler.enable');
            await client.send('HeapProfiler.collectGarbage');
        }
        await new Promise((done) => setTimeout(done, 1000));
    }
}

// The browser's processes: the one of `rootPid` and all it started, their ids.
function browserProcesses(rootPid) {
    const children = new Map();
    for (const entry of readdirSync('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        try {
            const stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
            const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
            if (!children.has(parent)) children.set(parent, []);
            children.get(parent).push(Number(entry));
        } catch {
            // a process that ended meanwhile
        }
    }
    const found = [];
    for (const pending = [rootPid]; pending.length > 0;) {
        const pid = pending.pop();
        found.push(pid);
        pending.push(...(children.get(pid) ?? []));
    }
    return found;
}

// The memory of processes `pids`: what they have of their own (their private pages), in bytes.
// (Pages they share would move from one process to the others whenever one ends.)
function memoryOf(pids) {
    let total = 0;
    for (const pid of pids) {
        try {
            const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'latin1');
            for (const kind of ['Private_Clean', 'Private_Dirty']) {
                const [, kilobytes] = new RegExp(`^${kind}:\\s+(\\d+) kB`, 'm').exec(rollup);
                total += 1024 * Number(kilobytes);
            }
        } catch {
            // a process that ended meanwhile
        }
    }
    return total;
}

// Samples the memory of processes `pids` until stop() is called, which returns { peak, samples }:
// the most they had at once, and how many times they were measured. A sample takes some tens of
// milliseconds (the kernel walks the processes' pages); the next comes after as long again, so
// that the sampling takes at most half a core from the browser.
function sampleMemory(pids) {
    let peak = 0;
    let samples = 0;
    let timer;
    const sample = () => {
        const start = performance.now();
        peak = Math.max(peak, memoryOf(pids));
        samples += 1;
        return performance.now() - start;
    };
    const next = () => {
        timer = setTimeout(next, sample());
    };
    next();
    return {
        stop: () => {
            clearTimeout(timer);
            sample();
            return {peak, samples};
        }
    };
}

let browser;
let profile;
let server;
let origin;
let staticServer;
let browserSession;
const served = [];
const requested = [];
const problems = [];
const downloads = mkdtempSync(join(tmpdir(), 'realbits-downloads-'));
// Who waits for a download to end: by the file's name until it begins, then by its id.
const waiting = new Map();

before(async () => {
    ({server, url: origin} = await startServer({
         folder: pageDir,
         port: 0,
         onServed: (answer) => served.push(answer),
     }));
    staticServer = await startStaticServer(pageDir);
    profile = mkdtempSync(join(tmpdir(), 'realbits-chromium-'));
    // Headless, and nothing that would reach out on its own (the profile is fresh too).
    const args = [
        '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--disable-default-apps', '--mute-audio', '--hide-scrollbars',
        // Should the page ask for anything elsewhere, the request is seen but goes nowhere.
        '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1'
    ];
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    browser = await puppeteer.launch({
        executablePath: findChromium(),
        headless: false,  // the flag is given above
        userDataDir: profile,
        args,
    });
    const session = await browser.target().createCDPSession();
    browserSession = session;
    // The browser tells when a download is complete: the file of that name may stand there empty
    // before, reserving the name while the bytes go to a file of their own.
    session.on('Browser.downloadWillBegin', ({guid, suggestedFilename}) => {
        const done = waiting.get(suggestedFilename);
        if (done) waiting.set(guid, done);
    });
    session.on('Browser.downloadProgress', ({guid, state}) => {
        if (state !== 'completed' && state !== 'canceled') return;
        waiting.get(guid)?.(state);
    });
    await session.send(
        'Browser.setDownloadBehavior',
        {behavior: 'allow', downloadPath: downloads, eventsEnabled: true});
});

after(async () => {
    await browser?.close();
    server?.close();
    staticServer?.stop();
    for (const folder of [downloads, profile]) {
        if (folder) rmSync(folder, {recursive: true, force: true, maxRetries: 5});
    }
});

// A page of its own browser context (no service worker or cache of another test), at `url`.
// `beforeLoad` runs in the page before its own scripts.
async function openPage({url = origin, width = 1700, height = 1000, scale = 1, beforeLoad} = {}) {
    const context = await browser.createBrowserContext();
    await browserSession.send('Browser.setDownloadBehavior', {
        behavior: 'allow',
        downloadPath: downloads,
        eventsEnabled: true,
        browserContextId: context.id,
    });
    const page = await context.newPage();
    await page.setViewport({width, height, deviceScaleFactor: scale});
    page.on('request', (request) => requested.push(request.url()));
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('console', (message) => {
        if (message.type() === 'error' || message.type() === 'warn')
            problems.push(`console: ${message.text()}`);
    });
    if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
    const start = served.length;
    await page.goto(url);
    await waitForState(page, 'reading');
    const close = () => context.close();
    return {page, close, servedAtLoad: served.slice(start)};
}

const readsOf = (page) => page.evaluate(() => window.realbitsPage.timing.reads);

async function waitForState(page, state, timeout = 20000) {
    await page.waitForFunction(
        (wanted) => document.body.dataset.state === wanted, {timeout}, state);
}

// Types one answer and Enter once the program waits, and waits until it waits again or ends.
async function answer(page, text) {
    await waitForState(page, 'reading');
    const reads = await readsOf(page);
    if (text) await page.keyboard.type(text);
    await page.keyboard.press('Enter');
    await page.waitForFunction(
        (before) =>
            window.realbitsPage.timing.reads > before || document.body.dataset.state === 'ended',
        {timeout: 20000}, reads);
}

// What the terminal gets as typed or pasted keys, at once (Enter is a carriage return).
const paste = (page, keys) =>
    page.evaluate((data) => window.realbitsPage.terminal.input(data, true), keys);

async function typeControl(page, key) {
    await page.keyboard.down('Control');
    await page.keyboard.press(key);
    await page.keyboard.up('Control');
}

// The terminal's rows, wrapped rows joined to their line.
async function terminalLines(page) {
    const text = await page.evaluate(() => {
        const buffer = window.realbitsPage.terminal.buffer.active;
        const lines = [];
        for (let row = 0; row < buffer.length; ++row) {
            const line = buffer.getLine(row);
            const cells = line.translateToString(false);
            if (line.isWrapped && lines.length > 0)
                lines[lines.length - 1] += cells;
            else
                lines.push(cells);
        }
        return lines.join('\n');
    });
    return screenLines(text);
}

async function downloadResultFile(page, name) {
    const file = join(downloads, name);
    rmSync(file, {force: true});
    const ended = new Promise((done, failed) => {
        const timer = setTimeout(() => failed(new Error(`${name} was not downloaded`)), 20000);
        waiting.set(name, (state) => {
            clearTimeout(timer);
            done(state);
        });
    });
    await page.click('#download');
    assert.equal(await ended, 'completed', `the download of ${name}`);
    waiting.clear();
    return readFileSync(file);
}

const endText = (status) => `The run ended with exit status ${status}.`;
const textOf = (page, selector) => page.$eval(selector, (node) => node.textContent);

// Types a recorded run into the page and checks what the terminal, the status and the result
// file show, and the result file's bytes.
async function typeRecordedRun(page, run) {
    for (const line of run.answers)
        await answer(page, line);
    await waitForState(page, 'ended');
    const expected = consoleWithAnswers(run);
    assert.equal(await page.evaluate(() => window.realbitsPage.transcript()), expected);
    assert.deepEqual(await terminalLines(page), screenLines(expected));
    assert.equal(await textOf(page, '#status'), endText(run.status));
    assert.equal(await textOf(page, '#stop-line'), '');
    assert.equal(await textOf(page, '#file-name'), run.resultFile);
    const file = await page.evaluate(() => [...window.realbitsPage.resultFile().bytes]);
    assert.deepEqual(Buffer.from(file), run.resultBytes);
}

describe('the page runs the recorded dialogues', () => {
    for (const name of ['kind4', 'kind8', 'kind16', 'invalid-kind']) {
        test(name, async (t) => {
            const run = golden(name);
            const {page, close, servedAtLoad} = await openPage();
            if (name === 'kind4') {
                const bytes = servedAtLoad.reduce((sum, answered) => sum + answered.bytes, 0);
                const firstPrompt = await page.evaluate(() => window.realbitsPage.timing.firstRead);
                t.diagnostic(
                    `page weight: ${bytes} bytes served in ${servedAtLoad.length} requests (` +
                    servedAtLoad.map(({url, bytes: size}) => `${url} ${size}`).join(', ') + ')');
                t.diagnostic(`time from load to the first prompt: ${Math.round(firstPrompt)} ms`);
                assert.ok(bytes <= 300 * 1024, `${bytes} bytes at the first visit`);
            }
            await typeRecordedRun(page, run);
            assert.deepEqual(await downloadResultFile(page, run.resultFile), run.resultBytes);
            await close();
        });
    }
});

describe('served by a plain static server', () => {
    for (const name of ['kind4', 'kind16']) {
        test(name, async () => {
            const run = golden(name);
            const {page, close} = await openPage({url: staticServer.url});
            await typeRecordedRun(page, run);
            await close();
        });
    }
});

// Dialogue `number`: a kind, a base name and 1 to 30 answers from the dialogue maker; now and
// then a kind answer in another form (no kind, no value, an empty line, a number to be cut), an
// input that ends early, or values of the maker's harder shapes.
function randomDialogue(number) {
    let seed = number >>> 0;
    const pick = (n) => {
        seed = (seed + 0x6d2b79f5) >>> 0;
        let t = Math.imul(seed ^ (seed >>> 15), seed | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) % n;
    };
    const kind = [4, 8, 16][pick(3)];
    const shape = pick(4) === 0 ? 1 + pick(6) : 0;
    const made = spawnSync(
        makeDialogue, [String(kind), String(1 + pick(30)), String(7000 + number), String(shape)]);
    assert.equal(made.status, 0, `${makeDialogue} failed`);
    const lines = made.stdout.toString('latin1').split('\n');
    lines.pop();
    if (pick(10) === 0) lines[0] = ['5', 'abc', ',', '-4', '1.6e1', '', '3*8'][pick(7)];
    let name = '';
    for (let i = 0, length = pick(11); i < length; ++i)
        name += 'abcdefghijklmnopqrstuvwxyz0123456789_'[pick(37)];
    lines[1] = name;
    if (pick(10) === 0) lines.length = pick(lines.length);
    return lines;
}

describe('random dialogues against the machine\'s own build', () => {
    test(
        `${dialogueCount} dialogues pasted at once give the same output, file and status`,
        {timeout: 600000}, async (t) => {
            const {page, close} = await openPage();
            const differences = [];
            for (let number = 1; number <= dialogueCount; ++number) {
                const lines = randomDialogue(number);
                const expected = referenceRun(lines.map((line) => `${line}\n`).join(''));
                if (number > 1) {
                    await page.click('#new-run');
                    await waitForState(page, 'reading');
                }
                // The end of input after the last line, once for each read that may meet it.
                await paste(page, lines.map((line) => `${line}\r`).join('') + '\x04\x04\x04');
                await waitForState(page, 'ended');
                const got = await page.evaluate(() => {
                    const file = window.realbitsPage.resultFile();
                    return {
                        ...window.realbitsPage.output(),
                        status: Number(
                            /status (\d+)/.exec(document.getElementById('status').textContent)
                                ?.[1]),
                        files: file ? [{name: file.name, bytes: [...file.bytes]}] : [],
                    };
                });
                const same = got.stdout === expected.stdout && got.stderr === expected.stderr &&
                    got.status === expected.status &&
                    JSON.stringify(got.files.map(({name, bytes}) => [name, bytes])) ===
                        JSON.stringify(expected.files.map(({name, bytes}) => [name, [...bytes]]));
                if (!same) differences.push(number);
            }
            t.diagnostic(
                `${dialogueCount - differences.length} of ${dialogueCount} dialogues agree`);
            assert.deepEqual(differences, []);
            await close();
        });
});

describe('a long run', () => {
    test(
        '5,000 REAL(16) values pasted at once: a steady pace, the memory kept', {timeout: 300000},
        async (t) => {
            const made = spawnSync(makeDialogue, ['16', '5000', '20261221', '0']);
            const lines = made.stdout.toString('latin1').split('\n');
            lines.pop();
            const expected = referenceRun(lines.map((line) => `${line}\n`).join(''));
            // The read after which each thousandth value has been reported: one read per line,
            // and the value answers are the lines after the kind and the name that are not y.
            const marks = [];
            let values = 0;
            lines.forEach((line, i) => {
                if (i < 2 || line === 'y' || line === 'n') return;
                values += 1;
                if (values % 1000 === 0) marks.push(i + 2);
            });
            const {page, close} = await openPage({width: 1366, height: 768});
            // Where the run starts: a page that has run a dialogue before (its terminal drawn and
            // scrolled, the module's code optimized), at the first prompt of a new run.
            const warmUp = golden('kind16');
            await paste(page, warmUp.answers.map((line) => `${line}\r`).join(''));
            await waitForState(page, 'ended');
            await page.click('#new-run');
            await waitForState(page, 'reading');
            await collectGarbage(page);
            const pids = browserProcesses(browser.process().pid);
            const before = memoryOf(pids);
            // The memory is sampled from the paste until a second after the terminal has drawn
            // the run (what the run left for the collector counts).
            const sampling = sampleMemory(pids);
            const figures = await page.evaluate(async (keys, thousands) => {
                const page = window.realbitsPage;
                const start = performance.now();
                const times = [];
                const watch = setInterval(() => {
                    while (times.length < thousands.length &&
                           page.timing.reads >= thousands[times.length])
                        times.push(performance.now() - start);
                }, 10);
                page.terminal.input(keys, true);
                await new Promise((done) => {
                    const check = () =>
                        (document.body.dataset.state === 'ended' ? done() : setTimeout(check, 10));
                    check();
                });
                const ended = performance.now() - start;
                clearInterval(watch);
                while (times.length < thousands.length)
                    times.push(ended);
                await new Promise((done) => page.terminal.write('', done));
                const drawn = performance.now() - start;
                await new Promise((done) => setTimeout(done, 1000));
                return {times, ended, drawn};
            }, lines.map((line) => `${line}\r`).join(''), marks);
            const {peak, samples} = sampling.stop();
            await collectGarbage(page);
            const grown = memoryOf(pids) - before;
            const most = peak - before;
            const each = figures.times.map((time, i) => time - (i > 0 ? figures.times[i - 1] : 0));
            t.diagnostic(
                `5,000 values: ended after ${Math.round(figures.ended)} ms, the terminal ` +
                `drawn after ${Math.round(figures.drawn)} ms`);
            t.diagnostic(`each thousand values: ${each.map(Math.round).join(', ')} ms`);
            const megabytes = (bytes) => (bytes / 1048576).toFixed(1);
            t.diagnostic(
                `the browser's memory: ${megabytes(before)} MB before, ${megabytes(grown)} MB ` +
                `more after, ${megabytes(most)} MB more at most while it ran (${samples} samples)`);
            const got = await page.evaluate(() => {
                const {terminal} = window.realbitsPage;
                return {
                    ...window.realbitsPage.output(),
                    file: [...window.realbitsPage.resultFile().bytes],
                    transcript: window.realbitsPage.transcript(),
                    rows: terminal.buffer.active.length,
                    kept: terminal.options.scrollback + terminal.rows,
                };
            });
            assert.equal(got.stdout, expected.stdout);
            assert.deepEqual(Buffer.from(got.file), expected.files[0].bytes);
            // The terminal is full, and holds the run's last lines: all but the first of them
            // whole, the first an end of its line (it may have lost rows off the top).
            assert.equal(got.rows, got.kept);
            const shown = await terminalLines(page);
            const last = screenLines(got.transcript).slice(-shown.length);
            assert.deepEqual(shown.slice(1), last.slice(1));
            assert.ok(last[0].endsWith(shown[0]), `${shown[0]} ends ${last[0]}`);
            // No thousand takes much longer than the first ones: the cost of a value does not
            // grow with the run.
            const early = Math.max(each[1], each[2], 50);
            assert.ok(each.slice(3).every((time) => time <= 3 * early), each.join(', '));
            assert.ok(grown <= 50 * 1048576, `the memory grew by ${grown} bytes`);
            assert.ok(most <= 50 * 1048576, `the memory grew by ${most} bytes while the run went`);
            mkdirSync(artifactsDir, {recursive: true});
            await page.screenshot({path: join(artifactsDir, 'long-run-1366x768.png')});
            await close();
        });
});

describe('the stop event and a new run', () => {
    test(
        'Ctrl+C at the value prompt stops with the control-C line, status 0, the file kept',
        async () => {
            const run = golden('kind4');
            const {page, close} = await openPage();
            await answer(page, run.answers[0]);
            await answer(page, run.answers[1]);
            await waitForState(page, 'reading');
            await typeControl(page, 'c');
            await waitForState(page, 'ended');

            const transcript = await page.evaluate(() => window.realbitsPage.transcript());
            const prompt = consoleWithAnswers({...run, answers: run.answers.slice(0, 2)});
            // Up to the first value prompt the run is the recorded one; the key is echoed as ^C.
            const shown = prompt.slice(0, prompt.indexOf(kPrompts[2]) + kPrompts[2].length);
            assert.equal(transcript, `${shown}^C\n${kStopLine}\n`);
            assert.equal(await textOf(page, '#status'), endText(0));
            assert.equal(await textOf(page, '#stop-line'), kStopLine);
            // The file holds every record written before the stop: the recorded file up to its
            // first report.
            const recorded = run.resultBytes.toString('latin1');
            const header = recorded.slice(0, recorded.indexOf('\r\nx:') + 2);
            assert.equal(
                (await downloadResultFile(page, run.resultFile)).toString('latin1'), header);

            // A new run starts the dialogue again with no result file yet.
            await page.click('#new-run');
            await waitForState(page, 'reading');
            assert.equal(await page.evaluate(() => window.realbitsPage.transcript()), kPrompts[0]);
            assert.equal(await page.$eval('#download', (node) => node.disabled), true);
            await close();
        });

    test('Ctrl+D at the value prompt is the end of input: failure 24', async () => {
        const {page, close} = await openPage();
        await answer(page, '8');
        await answer(page, 'eof');
        await waitForState(page, 'reading');
        await typeControl(page, 'd');
        await waitForState(page, 'ended');
        const line = 'realbits: severe (24): end-of-file during read, unit -4, file CONIN$';
        const transcript = await page.evaluate(() => window.realbitsPage.transcript());
        assert.ok(transcript.endsWith(`${kPrompts[2]}${line}\n`), transcript);
        assert.equal(await textOf(page, '#status'), endText(24));
        assert.equal(await textOf(page, '#stop-line'), line);
        await close();
    });

    test('the on-screen keys stop the program and end the input', async () => {
        const {page, close} = await openPage();
        await answer(page, '16');
        await page.click('#key-end');  // the end of input at the name prompt
        await waitForState(page, 'ended');
        assert.equal(await textOf(page, '#status'), endText(24));
        await page.click('#new-run');
        await answer(page, '8');
        await answer(page, 'keys');
        await waitForState(page, 'reading');
        await page.click('#key-stop');
        await waitForState(page, 'ended');
        assert.equal(await textOf(page, '#stop-line'), kStopLine);
        assert.equal(await textOf(page, '#status'), endText(0));
        await close();
    });

    test('New run after half an answer starts from an empty line and fetches nothing', async () => {
        const {page, close} = await openPage();
        await page.keyboard.type('1');  // half of 16
        const before = requested.length;
        const place =
            await page.$eval('#new-run', (node) => JSON.stringify(node.getBoundingClientRect()));
        await page.click('#new-run');
        await waitForState(page, 'reading');
        assert.deepEqual(requested.slice(before), [], 'New run fetched nothing again');
        await answer(page, '6');
        await answer(page, 'q');
        const transcript = await page.evaluate(() => window.realbitsPage.transcript());
        assert.ok(
            transcript.startsWith(`${kPrompts[0]}6\n  "kind" invalid!\n  S-a luat kind =4.\n`),
            transcript);
        assert.equal(await textOf(page, '#file-name'), 'q-4.rez');
        // The end of the run changes nothing under the pointer.
        await page.click('#key-stop');
        await waitForState(page, 'ended');
        assert.equal(
            await page.$eval('#new-run', (node) => JSON.stringify(node.getBoundingClientRect())),
            place);
        await close();
    });
});

describe('a second instance of the program', () => {
    test('a command runs beside the dialogue with its own arguments and input', async () => {
        const run = golden('kind8');
        const {page, close} = await openPage();
        const results = await page.evaluate(
            (input) => Promise.all([
                window.realbitsPage.command(['--version']),
                window.realbitsPage.command([], input),
            ]),
            run.answers.map((line) => `${line}\n`).join(''));
        assert.match(results[0].stdout, /^realbits \S+\n/);
        assert.equal(results[0].status, 0);
        assert.deepEqual(results[1], {status: run.status, stdout: run.console, stderr: ''});
        // The dialogue still waits at its first prompt, untouched.
        assert.equal(await page.evaluate(() => window.realbitsPage.transcript()), kPrompts[0]);
        assert.equal(await page.evaluate(() => document.body.dataset.state), 'reading');
        await close();
    });
});

describe('offline and installable', () => {
    test('after one visit the page loads and runs with its server gone', async () => {
        const own = await startServer({folder: pageDir, port: 0});
        const page = await browser.newPage();  // the default context: a profile that keeps
        await page.goto(own.url);
        await waitForState(page, 'reading');
        await page.evaluate(async () => {
            await navigator.serviceWorker.ready;
            if (!navigator.serviceWorker.controller) {
                await new Promise(
                    (done) => navigator.serviceWorker.addEventListener('controllerchange', done));
            }
        });
        const session = await page.createCDPSession();
        const {errors} = await session.send('Page.getAppManifest');
        assert.deepEqual(errors, []);
        const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
        assert.deepEqual(installabilityErrors, []);
        own.server.close();
        own.server.closeAllConnections();
        await page.reload();
        await waitForState(page, 'reading');
        const run = golden('kind4');
        await typeRecordedRun(page, run);
        await page.close();
    });
});

describe('opened from disk, and where it cannot start', () => {
    test('the one-file form runs', async () => {
        const run = golden('kind8');
        const {page, close} = await openPage({url: pathToFileURL(singlePage).href});
        assert.equal(await page.evaluate(() => window.realbitsPage.runsIn()), 'worker');
        await typeRecordedRun(page, run);
        await close();
    });

    test('without workers the one-file form runs the program on the page\'s thread', async () => {
        const run = golden('kind16');
        const {page, close} = await openPage({
            url: pathToFileURL(singlePage).href,
            beforeLoad: () => {
                window.Worker = class {
                    constructor() { throw new DOMException('no workers here', 'SecurityError'); }
                };
            },
        });
        assert.equal(await page.evaluate(() => window.realbitsPage.runsIn()), 'page');
        await typeRecordedRun(page, run);
        await close();
    });

    test('a page whose program cannot be loaded says so at the top', async () => {
        const folder = mkdtempSync(join(tmpdir(), 'realbits-page-'));
        cpSync(pageDir, folder, {recursive: true});
        rmSync(join(folder, 'realbits.wasm'));
        const own = await startServer({folder, port: 0});
        const context = await browser.createBrowserContext();
        const page = await context.newPage();
        await page.goto(own.url);
        await waitForState(page, 'unavailable');
        const notice = await page.$eval('#notice', (node) => ({
                                                       shown: getComputedStyle(node).visibility,
                                                       top: node.getBoundingClientRect().top,
                                                       text: node.textContent,
                                                   }));
        assert.deepEqual([notice.shown, notice.top], ['visible', 0]);
        assert.match(notice.text, /^The program could not be loaded: realbits.wasm: 404 /);
        assert.match(await textOf(page, '#status'), /^The program could not be loaded/);
        await context.close();
        own.server.close();
        rmSync(folder, {recursive: true, force: true});
    });

    test('the folder form says in one line at the top what to do', async () => {
        const context = await browser.createBrowserContext();
        const page = await context.newPage();
        await page.setViewport({width: 1366, height: 768});
        await page.goto(pathToFileURL(join(pageDir, 'index.html')).href);
        await page.waitForFunction(
            () => getComputedStyle(document.getElementById('notice')).visibility === 'visible',
            {timeout: 10000});
        const notice = await page.$eval('#notice', (node) => {
            const box = node.getBoundingClientRect();
            return {top: box.top, text: node.textContent};
        });
        assert.equal(notice.top, 0);
        assert.match(notice.text, /web server/);
        await context.close();
    });
});

// What of the page's text lies outside the box it is drawn on: every text must lie inside each
// box around it that paints a background or a border, up to the first that scrolls (whose hidden
// part is only scrolled away); a box that hides what overflows must hold its text whole; and the
// page must be no wider than the window.
function textOutsideBoxes() {
    const found = [];
    const width = document.documentElement.scrollWidth;
    if (width > innerWidth) found.push(`the page is ${width} px wide in a ${innerWidth} px window`);
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    const range = document.createRange();
    const skip = 'script, style, noscript, [hidden], .visually-hidden, .xterm-helpers, ' +
        '.xterm-accessibility, .xterm-char-measure-element';
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const element = node.parentElement;
        if (!node.textContent.trim() || element.closest(skip)) continue;
        if (getComputedStyle(element).visibility !== 'visible') continue;
        range.selectNodeContents(node);
        for (const rect of range.getClientRects()) {
            if (rect.width < 1) continue;
            let shown = {left: rect.left, right: rect.right, top: rect.top, bottom: rect.bottom};
            for (let box = element; box && box !== document.documentElement;
                 box = box.parentElement) {
                const style = getComputedStyle(box);
                const edges = box.getBoundingClientRect();
                const scrolls = /auto|scroll/.test(style.overflowX + style.overflowY);
                const hides = /hidden|clip/.test(style.overflowX + style.overflowY);
                const paints = style.backgroundColor !== 'rgba(0, 0, 0, 0)' || [
                    'Top', 'Right', 'Bottom', 'Left'
                ].some((side) => parseFloat(style[`border${side}Width`]) > 0);
                if (scrolls) {
                    shown = {
                        left: Math.max(shown.left, edges.left),
                        right: Math.min(shown.right, edges.right),
                        top: Math.max(shown.top, edges.top),
                        bottom: Math.min(shown.bottom, edges.bottom),
                    };
                    if (shown.left >= shown.right || shown.top >= shown.bottom) break;
                    continue;
                }
                if (!paints && !hides) continue;
                const outside = shown.left < edges.left - 2 || shown.right > edges.right + 2 ||
                    (hides && (shown.top < edges.top - 2 || shown.bottom > edges.bottom + 2));
                if (outside) {
                    const name = `${box.tagName.toLowerCase()}${box.id ? `#${box.id}` : ''}` +
                        `${box.classList.length ? `.${[...box.classList].join('.')}` : ''}`;
                    found.push(`"${node.textContent.trim().slice(0, 40)}" leaves ${name}`);
                    break;
                }
            }
        }
    }
    return [...new Set(found)];
}

async function seriousAccessibilityProblems(page) {
    await page.evaluate(axeSource);
    const violations = await page.evaluate(async () => (await window.axe.run(document)).violations);
    return violations.filter((violation) => ['serious', 'critical'].includes(violation.impact))
        .map(
            (violation) => `${violation.id}: ${
                violation.nodes.map((node) => node.target.join(' ')).join(', ')}`);
}

describe('the layout', () => {
    const sizes = [
        {name: '1366x768', width: 1366, height: 768, scale: 1, desktop: true},
        {name: '390x844', width: 390, height: 844, scale: 3},
        // 1366 x 768 at 200%: half as many CSS pixels each way.
        {name: '1366x768-zoom200', width: 683, height: 384, scale: 2},
    ];
    for (const size of sizes) {
        test(`${size.name}: text inside its boxes, no serious accessibility finding`, async () => {
            const run = golden('kind16');
            const {page, close} = await openPage(size);
            const place = (selector) => page.$eval(selector, (node) => {
                const box = node.getBoundingClientRect();
                return {top: box.top, bottom: box.bottom, left: box.left, right: box.right};
            });
            await paste(page, run.answers.map((line) => `${line}\r`).join(''));
            await waitForState(page, 'ended');
            await page.evaluate(
                () => new Promise((done) => window.realbitsPage.terminal.write('', done)));
            await page.evaluate(
                () => new Promise(
                    (done) => requestAnimationFrame(() => requestAnimationFrame(done))));
            assert.deepEqual(await page.evaluate(textOutsideBoxes), []);
            if (size.desktop) {
                // Everything of the console and the file's panel in the window, side by side.
                for (const selector
                         of ['#new-run', '#status', '#terminal', '#file-view', '#download']) {
                    const box = await place(selector);
                    assert.ok(
                        box.bottom <= size.height && box.right <= size.width,
                        `${selector} ${JSON.stringify(box)}`);
                }
                assert.ok((await place('.side')).left > (await place('#terminal')).right);
            } else {
                // The file below the terminal; the keys a touch screen lacks in sight at the start.
                assert.ok((await place('.side')).top >= (await place('#terminal')).bottom);
                assert.ok((await place('#key-stop')).bottom <= size.height);
            }
            assert.deepEqual(await seriousAccessibilityProblems(page), []);
            mkdirSync(artifactsDir, {recursive: true});
            await page.screenshot({path: join(artifactsDir, `dialogue-${size.name}.png`)});

            // The explorer shows the last value's bits, with no sideways scrolling.
            await page.click('#tab-explorer');
            await page.waitForFunction(
                () => window.realbitsPage.explorer.state().format === 'binary128');
            assert.deepEqual(await page.evaluate(textOutsideBoxes), []);
            const bits = await page.$eval('#explore-bits', (node) => {
                const box = node.getBoundingClientRect();
                return {
                    right: box.right,
                    wide: node.scrollWidth > node.clientWidth,
                    count: node.querySelectorAll('.bit').length
                };
            });
            assert.deepEqual([bits.wide, bits.count], [false, 128]);
            assert.ok(bits.right <= size.width, JSON.stringify(bits));
            assert.deepEqual(await seriousAccessibilityProblems(page), []);
            await page.$eval('#explore-bits', (node) => node.scrollIntoView({block: 'nearest'}));
            await page.screenshot({path: join(artifactsDir, `explorer-${size.name}.png`)});

            await page.click('#tab-glossary');
            assert.deepEqual(await page.evaluate(textOutsideBoxes), []);
            assert.deepEqual(await seriousAccessibilityProblems(page), []);
            await page.$eval('#panel-glossary', (node) => node.scrollIntoView({block: 'nearest'}));
            await page.screenshot({path: join(artifactsDir, `glossary-${size.name}.png`)});
            await close();
        });
    }
});

describe('the result file explained', () => {
    test(
        'a line\'s meaning on hover, on a tap and with the arrow keys; its value to the explorer',
        async () => {
            const run = golden('kind8');
            const {page, close} = await openPage({width: 1366, height: 768});
            await paste(page, run.answers.slice(0, 3).map((line) => `${line}\r`).join(''));
            await waitForState(page, 'reading');
            await page.waitForFunction(() => document.querySelectorAll('.file-line').length > 20);
            const lineWith = (text) => page.evaluateHandle(
                (wanted) => [...document.querySelectorAll('.file-line')].find(
                    (row) => row.textContent === wanted),
                text);
            const meaning = () => textOf(page, '#line-meaning');

            await (await lineWith('  S:0')).hover();
            assert.match(await meaning(), /^Line \d+: S: the sign bit, 0: a positive sign\.$/);
            await (await lineWith('E_stocat = 1023;  E =0;')).click();
            const chosen = await meaning();
            assert.match(chosen, /E_stocat less the bias 1023/);
            await page.mouse.move(1, 1);  // the pointer leaves: the chosen line's meaning stays
            assert.equal(await meaning(), chosen);
            await page.keyboard.press('ArrowDown');
            assert.match(await meaning(), /^Line \d+: Sig: the significand/);
            await page.keyboard.press('End');
            assert.match(await meaning(), /the end of this value's report/i);
            // A line of a report offers its value to the explorer; a line of the legend does not.
            await page.keyboard.press('Home');
            assert.equal(await page.$('#line-meaning .line-action'), null);
            await (await lineWith('  S:0')).click();
            await page.click('#line-meaning .line-action');
            await page.waitForFunction(
                () => window.realbitsPage.explorer.state().value === '0x3FF0000000000000');
            assert.equal(await page.$eval('#panel-explorer', (node) => node.hidden), false);
            assert.equal(
                await page.evaluate(() => window.realbitsPage.explorer.state().format), 'binary64');
            await close();
        });

    test(
        'keyboard only: Tab leaves the terminal, arrows go from tab to tab; the screen-reader mode',
        async () => {
            const {page, close} = await openPage({width: 1366, height: 768});
            assert.equal(
                await page.evaluate(() => document.activeElement.closest('#terminal') !== null),
                true);
            await page.keyboard.press('Tab');
            assert.equal(
                await page.evaluate(() => document.activeElement.closest('#terminal')), null);
            await page.focus('#tab-file');
            await page.keyboard.press('ArrowRight');
            assert.equal(await page.evaluate(() => document.activeElement.id), 'tab-explorer');
            await page.keyboard.press('ArrowRight');
            assert.equal(await page.evaluate(() => document.activeElement.id), 'tab-glossary');
            assert.equal(await page.$eval('#panel-glossary', (node) => node.hidden), false);
            assert.equal(await page.$eval('#panel-file', (node) => node.hidden), true);
            // The terminal's screen-reader mode: its lines in an accessibility tree.
            await page.click('#screen-reader');
            await page.waitForFunction(
                () => document.querySelector('#terminal .xterm-accessibility-tree')
                          ?.textContent.includes('REAL(kind). Introdu'));
            await close();
        });
});

// What the machine's own build explains of `value` in `format`: its JSON.
function nativeExplain(format, value) {
    const run = spawnSync(reference, ['explain', '--json', '--format', format, value]);
    return {
        status: run.status,
        json: JSON.parse(run.stdout.toString('utf8').split('\n')[0]),
        stderr: run.stderr.toString('utf8'),
    };
}

describe('the explorer', () => {
    // Opens the explorer's panel and waits until it shows what it first shows.
    async function openExplorer(options) {
        const opened = await openPage(options);
        await opened.page.click('#tab-explorer');
        await opened.page.waitForFunction(() => window.realbitsPage.explorer.state().json);
        return opened;
    }

    // Waits until the explorer shows `value` in `format`; its JSON and the bits it shows.
    async function shown(page, value, format) {
        await page.waitForFunction((wanted, kind) => {
            const state = window.realbitsPage.explorer.state();
            return state.value === wanted && state.format === kind;
        }, {timeout: 20000}, value, format);
        return page.evaluate(() => ({
                                 json: window.realbitsPage.explorer.state().json,
                                 bits: [...document.querySelectorAll('#explore-bits .bit')]
                                           .map((bit) => bit.textContent)
                                           .join(''),
                                 facts: document.getElementById('explore-facts').textContent,
                             }));
    }

    const bitsOf = (json) => {
        const facts = json.kind === 'operation' ? json.result : json;
        return facts.bits.sign + facts.bits.exponent + (facts.bits.integer ?? '') +
            facts.bits.fraction;
    };

    test('typed values and operations in every format are what the program explains', async () => {
        const cases = [
            ['binary16', '0.1'],
            ['bfloat16', '-3.75e-5'],
            ['binary32', '0x3DCCCCCD'],
            ['binary64', '1e-310'],
            ['x87', '0x1.8p-16382'],
            ['binary128', '-inf'],
            ['binary16', '65520'],
            ['binary64', '0.1 + 0.2'],
            ['binary128', 'sqrt(2)'],
            ['binary32', 'fma(0.1, 10, -1)'],
            ['x87', '1 / 3'],
            ['bfloat16', '0b0_01111111_0000000'],
        ];
        const {page, close} = await openExplorer();
        for (const [format, value] of cases) {
            await page.$eval('#explore-value', (node) => {
                node.value = '';
            });
            await page.type('#explore-value', value);
            await page.select('#explore-format', format);
            await page.click('.explore-form button[type="submit"]');
            const got = await shown(page, value, format);
            const expected = nativeExplain(format, value);
            assert.equal(expected.status, 0, `${format} ${value}`);
            assert.deepEqual(got.json, expected.json, `${format} ${value}`);
            assert.equal(got.bits, bitsOf(expected.json), `${format} ${value}`);
            const facts = expected.json.kind === 'operation' ? expected.json.result : expected.json;
            assert.ok(got.facts.includes(facts.encoding), `${format} ${value}: ${got.facts}`);
        }
        await close();
    });

    test('bits flipped one by one, then steps to the neighbours, by clicks and keys', async () => {
        const {page, close} = await openExplorer();
        await page.evaluate(() => window.realbitsPage.explorer.explain('0x3C00', 'binary16'));
        let encoding = 0x3c00;
        for (let bit = 0; bit < 16; ++bit) {
            await (await page.$$('#explore-bits .bit'))[bit].click();
            encoding ^= 1 << (15 - bit);
            const value = `0x${encoding.toString(16).toUpperCase().padStart(4, '0')}`;
            const got = await shown(page, value, 'binary16');
            assert.deepEqual(got.json, nativeExplain('binary16', value).json, value);
        }
        // Every bit flipped: 1.0's bits inverted, a NaN; back to a number to step from.
        await page.evaluate(() => window.realbitsPage.explorer.explain('1', 'binary32'));
        await shown(page, '1', 'binary32');
        await page.click('#explore-up');
        assert.equal((await shown(page, '0x3F800001', 'binary32')).json.encoding, '0x3F800001');
        await page.click('#explore-down');
        await shown(page, '0x3F800000', 'binary32');
        await page.click('#explore-down');
        const below = await shown(page, '0x3F7FFFFF', 'binary32');
        assert.deepEqual(below.json, nativeExplain('binary32', '0x3F7FFFFF').json);
        // The keys: the bits take one tab stop; the arrows move along them; Space flips one.
        await page.focus('#explore-bits .bit[tabindex="0"]');
        await page.keyboard.press('Home');
        for (let i = 0; i < 9; ++i)
            await page.keyboard.press('ArrowRight');
        await page.keyboard.press('Space');
        const flipped = await shown(page, '0x3F3FFFFF', 'binary32');
        assert.equal(flipped.bits, bitsOf(nativeExplain('binary32', '0x3F3FFFFF').json));
        assert.equal(
            await page.evaluate(() => document.activeElement.title), 'bit 10 of 32, fraction: 0');
        await close();
    });

    test('the dialogue\'s values go to the explorer in their kind', async () => {
        const run = golden('kind16');
        const {page, close} = await openExplorer();
        await paste(page, run.answers.map((line) => `${line}\r`).join(''));
        await waitForState(page, 'ended');
        const recorded = run.resultBytes.toString('latin1').split('\r\n');
        const encodings = [];
        recorded.forEach((line, i) => {
            if (!line.startsWith('bx:')) return;
            const bits = (line.slice(3) + recorded[i + 1]).replace(/ /g, '');
            encodings.push(`0x${BigInt(`0b${bits}`).toString(16).toUpperCase().padStart(32, '0')}`);
        });
        const listed = await page.$$eval(
            '#explore-dialogue button', (buttons) => buttons.map((button) => button.title));
        assert.deepEqual(listed, encodings.reverse().map((encoding) => `binary128 ${encoding}`));
        // It follows the dialogue: the last value shows.
        const last = await shown(page, encodings[0], 'binary128');
        assert.deepEqual(last.json, nativeExplain('binary128', encodings[0]).json);
        // A value of the list shows when chosen.
        await page.click('#explore-dialogue li:last-child button');
        const first = await shown(page, encodings[encodings.length - 1], 'binary128');
        assert.equal(first.json.encoding, encodings[encodings.length - 1]);
        await close();
    });

    test(
        'a value it cannot read is said as the program says it; what was shown stays', async () => {
            const {page, close} = await openExplorer();
            const before = await page.evaluate(() => window.realbitsPage.explorer.state());
            await page.$eval('#explore-value', (node) => {
                node.value = '';
            });
            await page.type('#explore-value', '1.2.3');
            await page.click('.explore-form button[type="submit"]');
            await page.waitForFunction(
                () => document.getElementById('explore-problem').textContent);
            const expected = nativeExplain('binary64', '1.2.3');
            assert.equal(await textOf(page, '#explore-problem'), expected.stderr.trim());
            assert.deepEqual(
                await page.evaluate(() => window.realbitsPage.explorer.state()), before);
            await close();
        });
});

describe('the page stays on the local server', () => {
    test('every request went to the local server and was answered from the page folder', () => {
        assert.ok(requested.length > 0);
        const local =
            [origin, staticServer.url, 'blob:', 'data:', pathToFileURL(dirname(singlePage)).href];
        const outside = requested.filter(
            (url) => !local.some((start) => url.startsWith(start)) &&
                !/^http:\/\/127\.0\.0\.1:\d+\//.test(url));
        assert.deepEqual(outside, []);
        const missing = served.filter((answered) => ![200, 304].includes(answered.status));
        assert.deepEqual(missing, []);
        // The folder form opened from disk cannot load its scripts: that test's own complaints.
        assert.deepEqual(problems.filter((text) => !/file:\/\/|ERR_FAILED/.test(text)), []);
    });
});
