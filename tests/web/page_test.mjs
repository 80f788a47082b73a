// The page in a real browser: Debian's chromium, headless, driven by puppeteer-core. Each recorded
// run is typed into the terminal answer by answer; the terminal must then show the recorded console
// with each answer echoed after its prompt, and the downloaded result file must be the recorded one
// byte for byte. Ctrl+C at the value prompt must stop the run as the control-C event does. No
// request may leave the local server. Prints the page's weight and the time to the first prompt,
// and saves a screenshot of a finished REAL(16) run.
//
//   node tests/web/page_test.mjs
//
// Settings (environment): REALBITS_PAGE_DIR, the built page (build-wasm/page);
// REALBITS_NPM_DIR, the npm folder with puppeteer-core (build-wasm/web/npm);
// REALBITS_ARTIFACTS_DIR, where the screenshot goes (build-wasm/page-test-artifacts);
// REALBITS_CHROMIUM, the browser (default: chromium or chromium-browser on PATH).
import assert from 'node:assert/strict';
import {existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync} from 'node:fs';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {delimiter, dirname, join, resolve} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const repository = resolve(here, '../..');
const pageDir = resolve(process.env.REALBITS_PAGE_DIR ?? join(repository, 'build-wasm/page'));
const npmDir = resolve(process.env.REALBITS_NPM_DIR ?? join(repository, 'build-wasm/web/npm'));
const artifactsDir = resolve(
    process.env.REALBITS_ARTIFACTS_DIR ?? join(repository, 'build-wasm/page-test-artifacts'));
const goldenDir = join(repository, 'tests/golden');

const puppeteer = createRequire(join(npmDir, 'package.json'))('puppeteer-core');
const {startServer} = await import(join(repository, 'web/server.mjs'));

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

let browser;
let profile;
let server;
let origin;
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
    for (const folder of [downloads, profile]) {
        if (folder) rmSync(folder, {recursive: true, force: true, maxRetries: 5});
    }
});

async function openPage() {
    const page = await browser.newPage();
    await page.setViewport({width: 1700, height: 1000});
    page.on('request', (request) => requested.push(request.url()));
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('console', (message) => {
        if (message.type() === 'error' || message.type() === 'warn')
            problems.push(`console: ${message.text()}`);
    });
    const start = served.length;
    await page.goto(origin);
    await waitForState(page, 'reading');
    return {page, servedAtLoad: served.slice(start)};
}

const readsOf = (page) => page.evaluate(() => window.realbitsPage.timing.reads);

async function waitForState(page, state) {
    await page.waitForFunction(
        (wanted) => document.body.dataset.state === wanted, {timeout: 20000}, state);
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

describe('the page runs the recorded dialogues', () => {
    for (const name of ['kind4', 'kind8', 'kind16', 'invalid-kind']) {
        test(name, async (t) => {
            const run = golden(name);
            const {page, servedAtLoad} = await openPage();
            if (name === 'kind4') {
                const bytes = servedAtLoad.reduce((sum, answered) => sum + answered.bytes, 0);
                const firstPrompt = await page.evaluate(() => window.realbitsPage.timing.firstRead);
                t.diagnostic(
                    `page weight: ${bytes} bytes served in ${servedAtLoad.length} requests`);
                t.diagnostic(`time from load to the first prompt: ${Math.round(firstPrompt)} ms`);
            }
            for (const line of run.answers)
                await answer(page, line);
            await waitForState(page, 'ended');

            const expected = consoleWithAnswers(run);
            assert.equal(await page.evaluate(() => window.realbitsPage.transcript()), expected);
            assert.deepEqual(await terminalLines(page), screenLines(expected));
            assert.equal(
                await page.$eval('#status', (node) => node.textContent), endText(run.status));
            assert.equal(await page.$eval('#stop-line', (node) => node.textContent), '');
            assert.equal(
                await page.$eval('#file-name', (node) => node.textContent), run.resultFile);
            assert.deepEqual(await downloadResultFile(page, run.resultFile), run.resultBytes);

            if (name === 'kind16') {
                mkdirSync(artifactsDir, {recursive: true});
                const shot = join(artifactsDir, 'real16-run.png');
                await page.screenshot({path: shot, fullPage: true});
                assert.deepEqual(
                    readFileSync(shot).subarray(0, 8),
                    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]));
                t.diagnostic(`screenshot of the finished REAL(16) run: ${shot}`);
            }
            await page.close();
        });
    }
});

describe('the stop event and a new run', () => {
    test(
        'Ctrl+C at the value prompt stops with the control-C line, status 0, the file kept',
        async () => {
            const run = golden('kind4');
            const {page} = await openPage();
            await answer(page, run.answers[0]);
            await answer(page, run.answers[1]);
            await waitForState(page, 'reading');
            await typeControl(page, 'c');
            await waitForState(page, 'ended');

            const stopLine = 'realbits: error (200): program aborting due to control-C event';
            const transcript = await page.evaluate(() => window.realbitsPage.transcript());
            const prompt = consoleWithAnswers({...run, answers: run.answers.slice(0, 2)});
            // Up to the first value prompt the run is the recorded one; the key is echoed as ^C.
            const shown = prompt.slice(0, prompt.indexOf(kPrompts[2]) + kPrompts[2].length);
            assert.equal(transcript, `${shown}^C\n${stopLine}\n`);
            assert.equal(await page.$eval('#status', (node) => node.textContent), endText(0));
            assert.equal(await page.$eval('#stop-line', (node) => node.textContent), stopLine);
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
            await page.close();
        });

    test('Ctrl+D at the value prompt is the end of input: failure 24', async () => {
        const {page} = await openPage();
        await answer(page, '8');
        await answer(page, 'eof');
        await waitForState(page, 'reading');
        await typeControl(page, 'd');
        await waitForState(page, 'ended');
        const line = 'realbits: severe (24): end-of-file during read, unit -4, file CONIN$';
        const transcript = await page.evaluate(() => window.realbitsPage.transcript());
        assert.ok(transcript.endsWith(`${kPrompts[2]}${line}\n`), transcript);
        assert.equal(await page.$eval('#status', (node) => node.textContent), endText(24));
        assert.equal(await page.$eval('#stop-line', (node) => node.textContent), line);
        await page.close();
    });
});

describe('the page stays on the local server', () => {
    test('every request went to the local server and was answered from the page folder', () => {
        assert.ok(requested.length > 0);
        const outside = requested.filter(
            (url) => !url.startsWith(origin) && !url.startsWith(`blob:${origin}`) &&
                !url.startsWith('data:'));
        assert.deepEqual(outside, []);
        const missing = served.filter((answered) => answered.status !== 200);
        assert.deepEqual(missing, []);
        assert.deepEqual(problems, []);
    });
});
