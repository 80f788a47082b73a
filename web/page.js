// The page: a terminal that runs the program's dialogue, the result file beside it as it grows,
// and the end of each run. The program runs in a worker (worker.js); its console reads wait there
// on a shared buffer, which needs the page to be cross-origin isolated (web/server.mjs serves it
// so).
import {Feeder, makeChannelBuffer} from './channel.js';
import {LineEditor} from './line_editor.js';
import {Terminal} from './vendor/xterm/xterm.mjs';

const decoder = new TextDecoder();
const statusLine = document.getElementById('status');
const stopLine = document.getElementById('stop-line');
const fileName = document.getElementById('file-name');
const fileSize = document.getElementById('file-size');
const fileView = document.getElementById('file-view');
const downloadButton = document.getElementById('download');
const newRunButton = document.getElementById('new-run');

const terminal = new Terminal({
    cols: 132,  // a REAL(16) bit pattern (130 characters) fits on a line
    rows: 32,
    scrollback: 10000,
    convertEol: true,  // the console's records end with LF, as on POSIX
    cursorBlink: true,
    fontFamily: 'ui-monospace, "DejaVu Sans Mono", "Liberation Mono", monospace',
    fontSize: 13,
});
terminal.open(document.getElementById('terminal'));
// Backspace at the start of a wrapped line goes back to the end of the line above.
terminal.write('\x1b[?45h');

// What went to the terminal, as text: the program's output and error output and the echo of
// what was typed.
let transcript = '';
let errorOutput = '';
let resultFile = null;  // { name, bytes }
let worker = null;
let feeder = null;
let running = false;
const timing = {
    firstRead: null,
    reads: 0
};

function toTerminal(text) {
    transcript += text;
    terminal.write(text);
}

function setState(state, text) {
    document.body.dataset.state = state;
    statusLine.textContent = text;
}

// Control characters of the file (the NUL characters of an answer with no value, for one) are
// shown as their pictures; the line ends stay line ends.
function visible(text) {
    return text.replace(/\r\n/g, '\n')
        .replace(
            /[\x00-\x08\x0b-\x1f\x7f]/g,
            (c) => (c === '\x7f' ? '\u2421' : String.fromCharCode(0x2400 + c.charCodeAt(0))));
}

// The view of the file is drawn at most every 200 ms: a long paste of answers gives a new file
// after every answer, and drawing each would take longer than the run.
let drawn = 0;
let drawing = null;

function drawFile() {
    drawing = null;
    drawn = performance.now();
    fileView.textContent = resultFile ? visible(decoder.decode(resultFile.bytes)) : '';
    fileView.scrollTop = fileView.scrollHeight;
}

function showFile(file) {
    resultFile = file;
    fileName.textContent = file ? file.name : 'none yet';
    fileSize.textContent = file ? `${file.bytes.length} bytes` : '';
    downloadButton.disabled = !file;
    if (drawing === null)
        drawing = setTimeout(drawFile, Math.max(0, drawn + 200 - performance.now()));
}

function download() {
    if (!resultFile) return;
    // The bytes as the program wrote them: every record ends with CR LF.
    const url =
        URL.createObjectURL(new Blob([resultFile.bytes], {type: 'application/octet-stream'}));
    const link = document.createElement('a');
    link.href = url;
    link.download = resultFile.name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// Once an answer is handed over, the program works until it asks again.
function working() {
    if (running && !feeder.waiting) setState('running', 'The program is running.');
}

const editor = new LineEditor({
    echo: (text) => toTerminal(text),
    send: (bytes) => {
        feeder.pushBytes(bytes);
        working();
    },
    end: () => {
        feeder.pushEnd();
        working();
    },
    interrupt: () => {
        feeder.interrupt();
        working();
    },
});
terminal.onData((data) => {
    if (running) editor.input(data);
});

function ended(state, text) {
    running = false;
    worker.terminate();
    worker = null;
    const lines = errorOutput.split('\n').filter((line) => line.length > 0);
    stopLine.textContent = lines.length > 0 ? lines[lines.length - 1] : '';
    setState(state, text);
    newRunButton.focus();
}

function onMessage({data: message}) {
    switch (message.type) {
        case 'output': {
            const text = decoder.decode(message.bytes);
            if (message.descriptor === 2) errorOutput += text;
            toTerminal(text);
            break;
        }
        case 'read':
            if (timing.firstRead === null) timing.firstRead = performance.now();
            timing.reads += 1;
            feeder.requested(message.size);
            if (feeder.waiting) setState('reading', 'The program waits for your answer.');
            break;
        case 'files':
            showFile(message.files.length > 0 ? message.files[message.files.length - 1] : null);
            break;
        case 'exit':
            ended('ended', `The run ended with exit status ${message.status}.`);
            break;
        case 'crash':
            ended('crashed', `The program stopped abnormally: ${message.message}`);
            break;
        default:
            break;
    }
}

let modulePromise = null;
let runs = 0;

async function newRun() {
    // A run that is still going ends here; so does one that is still being started.
    const run = ++runs;
    running = false;
    if (worker) worker.terminate();
    worker = null;
    terminal.reset();
    terminal.write('\x1b[?45h');
    transcript = '';
    errorOutput = '';
    stopLine.textContent = '';
    showFile(null);
    if (!self.crossOriginIsolated) {
        setState(
            'unavailable',
            'This page must be served cross-origin isolated: start it with web/server.mjs.');
        return;
    }
    setState('loading', 'Loading the program...');
    let module;
    try {
        modulePromise ??= WebAssembly.compileStreaming(fetch('realbits.wasm'));
        module = await modulePromise;
    } catch (error) {
        modulePromise = null;
        if (run === runs)
            setState('unavailable', `The program could not be loaded: ${error.message}`);
        return;
    }
    if (run !== runs) return;
    const buffer = makeChannelBuffer();
    feeder = new Feeder(buffer);
    const started = new Worker('worker.js', {type: 'module'});
    worker = started;
    // Only the current run's worker is heard.
    started.onmessage = (event) => {
        if (worker === started) onMessage(event);
    };
    started.onerror = (event) => {
        if (worker === started)
            ended('crashed', `The program stopped abnormally: ${event.message}`);
    };
    running = true;
    setState('running', 'The program is running.');
    worker.postMessage({type: 'start', module, buffer});
    terminal.focus();
}

downloadButton.addEventListener('click', download);
newRunButton.addEventListener('click', () => newRun());

// For whoever inspects the page (its tests among them): the terminal, what went to it, and when
// the program first waited for an answer (milliseconds after the page began to load).
window.realbitsPage = {
    terminal,
    transcript: () => transcript,
    resultFile: () => resultFile,
    timing,
};

newRun();
