// The page's host of the program, without a browser: the page's own module (transformed so that
// a console read can suspend it) run through program_host.js under node, its messages gathered as
// the page gathers them, and the choice of the functions made able to suspend. The recorded runs
// must come out byte for byte whether each answer comes only once the program waits for it (a
// suspension at every read) or all are there at the start; the control-C event must stop a run
// that waits and one that works; the result file must reach the page in pieces that add up to the
// file once, whatever its length.
//
//   node tests/web/program_host_test.mjs
//
// Settings (environment): REALBITS_PAGE_DIR, the built page (build-wasm/page); REALBITS_NPM_DIR,
// the npm folder with the page's packages (build-wasm/web/npm).
import assert from 'node:assert/strict';
import {readdirSync, readFileSync} from 'node:fs';
import {dirname, join, resolve} from 'node:path';
import {describe, test} from 'node:test';
import {fileURLToPath, pathToFileURL} from 'node:url';

const repository = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const pageDir = resolve(process.env.REALBITS_PAGE_DIR ?? join(repository, 'build-wasm/page'));
const npmDir = resolve(process.env.REALBITS_NPM_DIR ?? join(repository, 'build-wasm/web/npm'));
const web = join(repository, 'web');
const {serveRuns, startRun} = await import(pathToFileURL(join(web, 'program_host.js')));
const {InputQueue} = await import(pathToFileURL(join(web, 'input_queue.js')));
const {ResultText} = await import(pathToFileURL(join(web, 'result_text.js')));
const {suspendable} = await import(pathToFileURL(join(web, 'page_module.mjs')));
const shim = await import(
    pathToFileURL(join(npmDir, 'node_modules/@bjorn3/browser_wasi_shim/dist/index.js')));
const module = await WebAssembly.compile(readFileSync(join(pageDir, 'realbits.wasm')));

const encoder = new TextEncoder();
const stopLine = 'realbits: error (200): program aborting due to control-C event\n';

function golden(name) {
    const folder = join(repository, 'tests/golden', name);
    const resultFile = readdirSync(folder).find((file) => file.endsWith('.rez'));
    const text = (file) => readFileSync(join(folder, file), 'latin1');
    const lines = text('stdin.txt').split('\n');
    lines.pop();
    return {
        answers: lines.map((line) => `${line}\n`),
        stdout: text('stdout.txt'),
        status: Number(text('exit-status.txt').trim()),
        resultFile,
        resultBytes: readFileSync(join(folder, resultFile)),
    };
}

// One run as the page sees it: `answer(message, input)` is called at every flush and may give
// the run input. Resolves to what the run did.
function hostRun({args = [], typedAhead = [], answer = () => {}, input = new InputQueue()}) {
    for (const line of typedAhead)
        input.pushBytes(encoder.encode(line));
    const seen = {stdout: '', stderr: '', files: new Map(), sentBytes: 0, flushes: 0, end: null};
    const latin1 = new TextDecoder('latin1');
    let ended;
    const end = new Promise((done) => {
        ended = done;
    });
    const post = (message) => {
        if (message.type !== 'flush') {
            seen.end = message;
            ended();
            return;
        }
        seen.flushes += 1;
        for (const {descriptor, bytes} of message.output)
            seen[descriptor === 1 ? 'stdout' : 'stderr'] += latin1.decode(bytes);
        if (message.files) {
            const next = new Map();
            for (const {name, from, bytes} of message.files) {
                const text = seen.files.get(name) ?? new ResultText(name);
                text.apply(from, bytes);
                seen.sentBytes += bytes.length;
                next.set(name, text);
            }
            seen.files = next;
        }
        seen.reads = message.reads;
        answer(message, input);
    };
    const run = startRun({shim, module, args, input, post});
    return {run, input, seen, finished: end.then(() => seen)};
}

const fileBytes = (seen, name) => Buffer.from(seen.files.get(name).bytes);

describe('the recorded runs through the host', () => {
    const ways = [
        {way: 'each answer once the program waits', ahead: false},
        {way: 'every answer typed ahead', ahead: true},
    ];
    for (const name of ['kind4', 'kind8', 'kind16', 'invalid-kind']) {
        for (const {way, ahead} of ways) {
            test(`${name}, ${way}`, async () => {
                const run = golden(name);
                // The answers still to give, one at each wait.
                const left = ahead ? [] : [...run.answers];
                const {seen, finished} = hostRun({
                    typedAhead: ahead ? run.answers : [],
                    answer: (message, input) => {
                        if (message.waiting && left.length > 0)
                            input.pushBytes(encoder.encode(left.shift()));
                    },
                });
                await finished;
                assert.deepEqual(seen.end, {type: 'exit', status: run.status});
                assert.equal(seen.stdout, run.stdout);
                assert.equal(seen.stderr, '');
                assert.deepEqual([...seen.files.keys()], [run.resultFile]);
                assert.deepEqual(fileBytes(seen, run.resultFile), run.resultBytes);
                assert.equal(seen.sentBytes, run.resultBytes.length, 'the file was sent once');
            });
        }
    }
});

describe('the control-C event and the end of a run', () => {
    test('at the value prompt: the stop line, status 0, the file up to the prompt', async () => {
        const run = golden('kind4');
        let interrupted = false;
        const {seen, finished} = hostRun({
            typedAhead: run.answers.slice(0, 2),
            answer: (message, input) => {
                if (message.waiting && !interrupted) {
                    interrupted = true;
                    input.interrupt();
                }
            },
        });
        await finished;
        assert.deepEqual(seen.end, {type: 'exit', status: 0});
        assert.equal(seen.stderr, stopLine);
        assert.ok(seen.stdout.endsWith(' Introdu x: '), seen.stdout);
        const recorded = run.resultBytes.toString('latin1');
        assert.equal(
            fileBytes(seen, run.resultFile).toString('latin1'),
            recorded.slice(0, recorded.indexOf('\r\nx:') + 2));
    });

    test('typed ahead of a long run, it stops the run while it works', async () => {
        const values = Array.from({length: 20000}, (_, i) => [`${i + 1}.5\n`, 'y\n']).flat();
        const {seen, finished, input} = hostRun({typedAhead: ['8\n', 'long\n', ...values]});
        // The run works through the values it has; the event reaches it at a read.
        setTimeout(() => input.interrupt(), 150);
        await finished;
        assert.deepEqual(seen.end, {type: 'exit', status: 0});
        assert.equal(seen.stderr, stopLine);
        const reports = seen.stdout.split(' Introdu x: ').length - 1;
        assert.ok(reports > 1 && reports < 20000, `${reports} values before the stop`);
        assert.ok(seen.flushes > 1, 'the page heard of the run while it worked');
    });

    test('the end of input where an answer is needed is failure 24', async () => {
        const {seen, finished} = hostRun({
            typedAhead: ['8\n', 'eof\n'],
            answer: (message, input) => {
                if (message.waiting) input.pushEnd();
            },
        });
        await finished;
        assert.deepEqual(seen.end, {type: 'exit', status: 24});
        assert.equal(
            seen.stderr, 'realbits: severe (24): end-of-file during read, unit -4, file CONIN$\n');
    });

    test('a cancelled run that waits ends without a word', async () => {
        let flushes = 0;
        let flushesAtCancel = 0;
        let cancel = () => {};
        const {seen, run} = hostRun({
            answer: (message) => {
                flushes += 1;
                if (message.waiting && !flushesAtCancel) {
                    flushesAtCancel = flushes;
                    setTimeout(() => cancel(), 0);
                }
            },
        });
        cancel = run.cancel;
        await run.done;
        assert.equal(seen.end, null);
        assert.ok(flushesAtCancel > 0);
        assert.equal(seen.flushes, flushesAtCancel);
    });
});

describe('runs of a thread', () => {
    // The thread's messages, as the worker posts them.
    function thread() {
        const heard = [];
        let wake = () => {};
        const serve = serveRuns(shim, (message) => {
            heard.push(message);
            wake();
        });
        const until = (check) => new Promise((done) => {
            wake = () => {
                if (check()) done();
            };
            wake();
        });
        serve({type: 'module', module});
        return {serve, heard, until};
    }

    test('a command with its whole input reads it and then the end of input', async () => {
        const run = golden('kind8');
        const {serve, heard, until} = thread();
        serve({type: 'start', run: 7, args: [], input: encoder.encode(run.answers.join(''))});
        await until(() => heard.some((message) => message.type === 'exit'));
        assert.ok(heard.every((message) => message.run === 7));
        const stdout = heard.filter((message) => message.type === 'flush')
                           .flatMap((message) => message.output)
                           .map(({bytes}) => Buffer.from(bytes).toString('latin1'))
                           .join('');
        assert.equal(stdout, run.stdout);
        assert.equal(heard.at(-1).status, run.status);
    });

    test(
        'two runs at once keep apart, and the pieces of input reach the run they name',
        async () => {
            const {serve, heard, until} = thread();
            serve({type: 'start', run: 1, args: []});
            serve({type: 'start', run: 2, args: ['--version']});
            await until(
                () => heard.some((message) => message.run === 2 && message.type === 'exit') &&
                    heard.some((message) => message.run === 1 && message.waiting));
            serve(
                {type: 'input', run: 1, pieces: [{kind: 'bytes', bytes: encoder.encode('16\n')}]});
            serve({
                type: 'input',
                run: 1,
                pieces: ['two\n', '1\n', 'n\n'].map(
                    (line) => ({kind: 'bytes', bytes: encoder.encode(line)})),
            });
            serve(
                {type: 'input', run: 2, pieces: [{kind: 'interrupt'}]});  // ended: nobody hears it
            await until(
                () => heard.some((message) => message.run === 1 && message.type === 'exit'));
            const text = (run) => heard.filter((message) => message.run === run && message.output)
                                      .flatMap((message) => message.output)
                                      .map(({bytes}) => Buffer.from(bytes).toString('latin1'))
                                      .join('');
            assert.match(text(2), /^realbits \S+\n/);
            assert.ok(text(1).startsWith(' REAL(kind). Introdu "kind" (4;8;16): \n'), text(1));
            assert.ok(text(1).endsWith(' Alt "x" (Y,y,/char): '), text(1));
            const exits = heard.filter((message) => message.type === 'exit');
            assert.deepEqual(exits.map(({run, status}) => [run, status]), [[2, 0], [1, 0]]);
            const files =
                heard.filter((message) => message.run === 1 && message.files).at(-1).files;
            assert.deepEqual(
                files.map((file) => [file.name, file.size > 0]), [['two-16.rez', true]]);
        });
});

describe('the functions made able to suspend', () => {
    // A module's text as wasm-dis writes it: $reads calls fd_read; $direct calls $reads;
    // $indirect calls through the table with $reads's signature, $other with another one; $start
    // calls $top without arguments, in one line.
    const text = [
        ' (type $i32_=>_i32 (func (param i32) (result i32)))',
        ' (type $none_=>_none (func))',
        ' (import "wasi_snapshot_preview1" "fd_write" (func $fimport$0 (param i32 i32 i32 i32) (result i32)))',
        ' (import "wasi_snapshot_preview1" "fd_read" (func $fimport$1 (param i32 i32 i32 i32) (result i32)))',
        ' (func $reads (param $0 i32) (result i32)',
        '  (call $fimport$1 (local.get $0) (i32.const 0) (i32.const 1) (i32.const 8))',
        ' )',
        ' (func $writes (param $0 i32) (result i32)',
        '  (call $fimport$0 (local.get $0) (i32.const 0) (i32.const 1) (i32.const 8))',
        ' )',
        ' (func $direct',
        '  (drop (call $reads (i32.const 0)))',
        ' )',
        ' (func $indirect (param $0 i32)',
        '  (drop (call_indirect (type $i32_=>_i32) (i32.const 0) (local.get $0)))',
        ' )',
        ' (func $other (param $0 i32)',
        '  (call_indirect (type $none_=>_none) (local.get $0))',
        ' )',
        ' (func $quiet',
        '  (call $other (i32.const 1))',
        '  (drop (call $writes (i32.const 1)))',
        ' )',
        ' (func $top',
        '  (call $indirect (i32.const 2))',
        ' )',
        ' (func $start',
        '  (call $top)',
        ' )',
        ' (func $none',
        ' )',
        ' (elem (i32.const 1) $writes $reads $none)',
        ' (export "_start" (func $start))',
    ].join('\n');

    test('those that may reach fd_read, through the table by signature, and no others', () => {
        assert.deepEqual(
            suspendable(text).sort(), ['direct', 'indirect', 'reads', 'start', 'top']);
    });

    test('a module without fd_read is refused', () => {
        assert.throws(() => suspendable(text.replace('"fd_read"', '"fd_pread"')), /fd_read/);
    });
});
