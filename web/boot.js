// What the page waits for longest, started before the page's own script has loaded: the program's
// module, fetched and compiled, the worker that runs it, and the first run, up to its first
// prompt. The page's script takes them from here (or starts them itself, should it run first).
//
// The page comes in two forms: a folder of files (index.html and what it loads), and one file
// that holds the module and the worker's script inline (the elements realbits-module, in base64,
// and realbits-worker), which opens from disk too.

import {ProgramThread} from './program.js';

function start() {
    const inlineModule = document.getElementById('realbits-module');
    let source;
    if (inlineModule) {
        const text = atob(inlineModule.textContent.trim());
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; ++i)
            bytes[i] = text.charCodeAt(i);
        const script = document.getElementById('realbits-worker').textContent;
        source = {
            inline: true,
            module: WebAssembly.compile(bytes),
            makeWorker: () =>
                new Worker(URL.createObjectURL(new Blob([script], {type: 'text/javascript'}))),
            workerScript: () => Promise.resolve(script),
        };
    } else {
        // Any server will do: one that does not say the module is WebAssembly gets it compiled
        // from its bytes.
        const module = fetch('realbits.wasm').then((response) => {
            if (!response.ok)
                throw new Error(`realbits.wasm: ${response.status} ${response.statusText}`);
            const type = response.headers.get('Content-Type') ?? '';
            return type.startsWith('application/wasm') ?
                WebAssembly.compileStreaming(response) :
                response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
        });
        source = {
            inline: false,
            module,
            makeWorker: () => new Worker('worker.js'),
            workerScript: () => fetch('worker.js').then((response) => response.text()),
        };
    }
    // The first worker starts loading now; later ones are made when they are asked for.
    let first;
    try {
        first = source.makeWorker();
    } catch (error) {
        first = error;
    }
    const makeWorker = source.makeWorker;
    source.makeWorker = () => {
        const made = first ?? makeWorker();
        first = null;
        if (made instanceof Error) throw made;
        return made;
    };
    source.module.catch(() => {});  // the page reports a failure when it waits for the module

    // The first run starts as soon as the module is there; what it does waits for the page.
    const thread = new ProgramThread(source);
    const heard = [];
    let handlers = null;
    const hear = (kind) => (value) =>
        (handlers ? handlers[kind](value) : heard.push([kind, value]));
    const firstRun = thread.ready.then(
        () => thread.start({}, {flush: hear('flush'), exit: hear('exit'), crash: hear('crash')}));
    firstRun.catch(() => {});
    // The first run for the page, with what it has done so far; later calls resolve to null.
    let taken = false;
    const takeFirstRun = async (given) => {
        if (taken) return null;
        taken = true;
        const run = await firstRun;
        handlers = given;
        for (const [kind, value] of heard.splice(0))
            given[kind](value);
        return run;
    };
    return {source, thread, takeFirstRun};
}

// { source: { inline, module (a promise), makeWorker(), workerScript() }, thread (a
// ProgramThread), takeFirstRun(handlers) } for the page.
export function boot() {
    self.realbitsBoot ??= start();
    return self.realbitsBoot;
}

boot();
