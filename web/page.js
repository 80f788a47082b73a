// The page: a terminal that runs the program's dialogue, the result file in its panel as it grows
// (each line explained on demand), a glossary of the program's texts, and the end of each run.
// The program runs in a worker (program.js), or on the page's thread where the browser gives no
// worker; its console reads wait for the input without blocking either, so the page needs nothing
// of the server that serves it.
import {FitAddon} from '@xterm/addon-fit';
import {Terminal} from '@xterm/xterm';

import {boot} from './boot.js';
import {Explorer, ReportScanner} from './explorer.js';
import {FileView} from './file_view.js';
import {kConsoleTexts, kFileLabels} from './glossary.js';
import {LineEditor} from './line_editor.js';
import {ProgramThread} from './program.js';
import {ResultText} from './result_text.js';
import {keptOf} from './terminal_text.js';

const element = (id) => document.getElementById(id);

const {source, thread, takeFirstRun} = boot();
document.body.classList.add('started');

const statusLine = element('status');
const stopLine = element('stop-line');
const notice = element('notice');
const fileName = element('file-name');
const fileSize = element('file-size');
const downloadButton = element('download');
const newRunButton = element('new-run');

const terminal = new Terminal({
    cols: 80,
    rows: 24,
    // The rows kept above the screen: 1,000, as xterm's own default. Each costs some kilobytes
    // (12 bytes a column, and more), and a long run's result file holds every report anyway.
    scrollback: 1000,
    convertEol: true,  // the console's records end with LF, as on POSIX
    cursorBlink: true,
    fontFamily: 'ui-monospace, "DejaVu Sans Mono", "Liberation Mono", monospace',
    fontSize: 13,
});
const fit = new FitAddon();
terminal.loadAddon(fit);
terminal.open(element('terminal-screen'));
// Backspace at the start of a wrapped line goes back to the end of the line above.
terminal.write('\x1b[?45h');
// The terminal takes every column its box has, and no more: its text never leaves the box.
let fitting = 0;
new ResizeObserver(() => {
    if (fitting) return;
    fitting = requestAnimationFrame(() => {
        fitting = 0;
        fit.fit();
    });
}).observe(element('terminal-screen'));
fit.fit();
// Tab leaves the terminal, as it leaves any other part of the page.
terminal.attachCustomKeyEventHandler((event) => event.key !== 'Tab');
element('screen-reader').addEventListener('change', (event) => {
    terminal.options.screenReaderMode = event.target.checked;
});

// What went to the terminal, as text, in pieces: [0, the echo of what was typed], [1, the
// program's output], [2, its error output]; and the error output apart, for its last line.
let transcript = [];
let errorOutput = '';
let decoders = null;
let run = null;         // the run in progress: its input, or null
let waiting = false;    // whether the program waits for input that the page has not sent
let sent = 0;           // the pieces of input sent to the run
let files = new Map();  // name -> ResultText
let shown = null;       // the ResultText shown
const timing = {
    firstRead: null,
    reads: 0
};

// The text for the terminal not yet written to it: while the program works, its output goes to
// the terminal a few times a second, so that a long run's text is parsed and drawn in a few large
// pieces rather than at every frame; what is typed, and what comes when the program waits or
// ends, goes at once (after what was held).
const kTerminalMs = 100;
let held = [];
let holding = 0;  // the timer that writes what is held

function toTerminal(text, from = 0, now = true) {
    transcript.push([from, text]);
    held.push(text);
    if (now) {
        writeHeld();
    } else if (!holding) {
        holding = setTimeout(writeHeld, kTerminalMs);
    }
}

function writeHeld() {
    clearTimeout(holding);
    holding = 0;
    if (held.length === 0) return;
    const text = held.length === 1 ? held[0] : held.join('');
    held = [];
    terminal.write(keptOf(text, terminal.options.scrollback + terminal.rows));
}

const transcriptOf = (wanted) =>
    transcript.filter(([from]) => wanted.includes(from)).map(([, text]) => text).join('');

function setState(state, text) {
    document.body.dataset.state = state;
    statusLine.textContent = text;
}

// A whole run of the program with arguments, in a second instance of the module of its own (on a
// thread of its own, so that a long dialogue does not hold it up).
let commands = null;
function command(args, input = '') {
    commands ??= new ProgramThread(source);
    return commands.ready.then(() => commands.command(args, input));
}

const explorer = new Explorer({panel: element('panel-explorer'), command: (args) => command(args)});
element('tab-explorer').hidden = false;
let scanner = new ReportScanner();
let reports = [];  // the reports of the result file shown, in order
const scanDecoder = new TextDecoder();

const fileView = new FileView({
    view: element('file-view'),
    meaning: element('line-meaning'),
    hint: 'Point at a line, tap it, or choose it with the arrow keys to read what it means.',
    action: (line) => {
        const report = reportAt(line);
        if (!report) return null;
        return {
            label: 'Show this value in the explorer',
            run: () => {
                const {format, encoding} =
                    Explorer.valueOf(ReportScanner.value(shown, report, scanDecoder));
                choose(element('tab-explorer'));
                explorer.explain(encoding, format);
            },
        };
    },
});

// The report that a line of the result file belongs to: from its echo line to its closing line of
// dashes.
function reportAt(line) {
    let low = 0;
    let high = reports.length;
    while (low < high) {
        const middle = (low + high) >> 1;
        if (reports[middle].line <= line) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    const report = reports[low - 1];
    if (!report || !shown) return null;
    for (let at = report.line; at < line; ++at) {
        if (shown.line(at, scanDecoder) === '-'.repeat(50)) return null;
    }
    return report;
}

function showFile(text) {
    if (text !== shown) {
        shown = text;
        fileView.show(text);
    } else {
        fileView.changed();
    }
    fileName.textContent = text ? text.name : 'none yet';
    fileSize.textContent = text ? `${text.size} bytes` : '';
    downloadButton.disabled = !text;
}

// The changes of the run's files: the last file of the folder is the result file.
function applyFiles(changes) {
    const before = shown;
    const next = new Map();
    for (const {name, from, bytes} of changes) {
        const text = files.get(name) ?? new ResultText(name);
        text.apply(from, bytes);
        next.set(name, text);
    }
    files = next;
    showFile(changes.length > 0 ? files.get(changes[changes.length - 1].name) : null);
    // The values the file reports go to the explorer (the last few of a long run at once).
    if (shown !== before) {
        scanner = new ReportScanner();
        reports = [];
    }
    if (shown) {
        const found = scanner.scan(shown, scanDecoder);
        // A cut of the file takes its reports from there on.
        while (reports.length > 0 && found.length > 0 &&
               reports[reports.length - 1].line >= found[0].line)
            reports.pop();
        reports.push(...found);
        for (const report of found.slice(-12))
            explorer.note(ReportScanner.value(shown, report, scanDecoder));
    }
}

function download() {
    if (!shown) return;
    // The bytes as the program wrote them: every record ends with CR LF.
    const url = URL.createObjectURL(new Blob([shown.bytes], {type: 'application/octet-stream'}));
    const link = document.createElement('a');
    link.href = url;
    link.download = shown.name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// Once input is handed over, the program works until it asks again.
function hand(deliver) {
    if (!run) return;
    deliver(run);
    sent += 1;
    if (waiting) {
        waiting = false;
        setState('running', 'The program is running.');
    }
}

const editor = new LineEditor({
    echo: (text) => toTerminal(text),
    send: (bytes) => hand((input) => input.send(bytes)),
    end: () => hand((input) => input.end()),
    interrupt: () => hand((input) => input.interrupt()),
});
terminal.onData((data) => {
    if (run) editor.input(data);
});

// The keys a touch screen lacks, as buttons: what they type goes where typing goes.
for (const [id, key] of [['key-stop', '\x03'], ['key-end', '\x04']]) {
    element(id).addEventListener('click', () => {
        if (run) editor.input(key);
        terminal.focus();
    });
}

function ended(state, text) {
    writeHeld();
    run = null;
    waiting = false;
    const lines = errorOutput.split('\n').filter((line) => line.length > 0);
    stopLine.textContent = lines.length > 0 ? lines[lines.length - 1] : '';
    setState(state, text);
    newRunButton.focus();
}

function flushed({output, files: changes, reads, waiting: programWaits, received}) {
    for (const {descriptor, bytes} of output) {
        const text = decoders[descriptor].decode(bytes, {stream: true});
        if (descriptor === 2) errorOutput += text;
        toTerminal(text, descriptor, false);
    }
    if (changes) applyFiles(changes);
    timing.reads = reads;
    // A program that waits has all its output in sight.
    if (programWaits) writeHeld();
    // Input sent after the program began to wait is on its way: the program is not waiting.
    if (programWaits && received === sent) {
        if (timing.firstRead === null) {
            timing.firstRead = performance.now();
            offerOffline();
        }
        waiting = true;
        setState('reading', 'The program waits for your answer.');
    }
}

let runs = 0;

async function newRun() {
    // A run that is still going ends here; so does one that is still being started.
    const number = ++runs;
    run?.cancel();
    run = null;
    waiting = false;
    sent = 0;
    editor.clear();
    clearTimeout(holding);
    holding = 0;
    held = [];
    terminal.reset();
    terminal.write('\x1b[?45h');
    transcript = [];
    errorOutput = '';
    decoders = {1: new TextDecoder(), 2: new TextDecoder()};
    stopLine.textContent = '';
    files = new Map();
    showFile(null);
    scanner = new ReportScanner();
    reports = [];
    explorer.clearDialogue();
    setState('loading', 'Loading the program...');
    try {
        await thread.ready;
    } catch (error) {
        if (number === runs) unavailable(`The program could not be loaded: ${error.message}`);
        return;
    }
    if (number !== runs) return;
    setState('running', 'The program is running.');
    const handlers = {
        flush: flushed,
        exit: (status) => ended('ended', `The run ended with exit status ${status}.`),
        crash: (message) => ended('crashed', `The program stopped abnormally: ${message}`),
    };
    const early = await takeFirstRun(handlers).catch(() => null);
    if (number !== runs) {
        early?.cancel();
        return;
    }
    run = early ?? thread.start({}, handlers);
    terminal.focus();
}

function unavailable(text) {
    setState('unavailable', text);
    notice.textContent = `${text} Serve the page's folder with any web server (for example ` +
        'python3 -m http.server) and open it there, in a current browser.';
    notice.classList.add('shown');
}

downloadButton.addEventListener('click', download);
newRunButton.addEventListener('click', () => newRun());

// Served, the page keeps its files for the next visit without a network, and can be installed:
// a moment after the first prompt, so that keeping them takes nothing from the start.
function offerOffline() {
    if (source.inline || !('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol))
        return;
    setTimeout(() => navigator.serviceWorker.register('sw.js').catch(() => {}), 1000);
}

// The panels beside the console: one shows at a time; arrow keys go from tab to tab.
const tabs = [...document.querySelectorAll('[role="tab"]')];
function choose(tab) {
    for (const other of tabs) {
        const chosen = other === tab;
        other.setAttribute('aria-selected', String(chosen));
        other.tabIndex = chosen ? 0 : -1;
        element(other.getAttribute('aria-controls')).hidden = !chosen;
    }
    if (tab.id === 'tab-file') fileView.changed();
    explorer.setVisible(tab.id === 'tab-explorer');
    if (tab.id === 'tab-explorer' && !explorer.state().json && !explorer.latest)
        explorer.explain(explorer.value.value, explorer.format.value);
}
for (const tab of tabs) {
    tab.addEventListener('click', () => choose(tab));
    tab.addEventListener('keydown', (event) => {
        const shown = tabs.filter((other) => !other.hidden);
        const step = {ArrowRight: 1, ArrowLeft: -1}[event.key];
        if (!step) return;
        const next = shown[(shown.indexOf(tab) + step + shown.length) % shown.length];
        choose(next);
        next.focus();
    });
}

function fillGlossary(list, entries) {
    for (const {text, meaning} of entries) {
        const term = document.createElement('dt');
        term.textContent = text;
        const description = document.createElement('dd');
        description.textContent = meaning;
        list.append(term, description);
    }
}
fillGlossary(element('glossary-console'), kConsoleTexts);
fillGlossary(element('glossary-file'), kFileLabels);

// For whoever inspects the page (its tests among them): the terminal, what went to it, the
// result file, and when the program first waited for an answer (milliseconds after the page
// began to load) and how many reads it has made; what the program wrote to each stream (without
// the echo of what was typed); where the program runs (its worker, or the page's own thread); a
// whole run of the program with arguments, in a second instance of the module of its own (the
// explorer's way to the program); and the explorer's own interface once the page has one.
window.realbitsPage = {
    terminal,
    transcript: () => transcriptOf([0, 1, 2]),
    resultFile: () => (shown ? {name: shown.name, bytes: shown.bytes} : null),
    timing,
    output: () => ({stdout: transcriptOf([1]), stderr: transcriptOf([2])}),
    runsIn: () => (thread.inWorker ? 'worker' : 'page'),
    command,
    // The explorer: explain(value, format) shows a value (resolves to explain's JSON of it);
    // state() is what it shows ({ value, format, json }).
    explorer: {
        explain: (value, format) => explorer.explain(value, format),
        state: () => explorer.state(),
    },
};

newRun();
