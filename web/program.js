// The page's side of the thread that runs the program (worker.js, program_host.js): it hands the
// compiled module over once, starts runs, gives them their input and hears what they do. Where
// the browser gives the page no worker (a page opened from a file, in some browsers), the
// worker's own script runs on the page's thread instead: a run that waits for input still blocks
// nothing there, and a long run lets the page draw and hear its keys every few tens of
// milliseconds.

// The pieces of input with their bytes in one buffer: the thread gets one buffer for a paste,
// however many lines it has, rather than one for each line.
function together(pieces) {
    let size = 0;
    for (const {bytes} of pieces)
        size += bytes ? bytes.length : 0;
    const store = new Uint8Array(size);
    let at = 0;
    return pieces.map(({kind, bytes}) => {
        if (!bytes) return {kind};
        store.set(bytes, at);
        at += bytes.length;
        return {kind, bytes: store.subarray(at - bytes.length, at)};
    });
}

// A thread for runs: `makeWorker()` gives a Worker (or throws); `workerScript()` a promise of the
// worker's script, for the page's thread; `module` is the compiled module or a promise of it.
export class ProgramThread {
    constructor({makeWorker, workerScript, module}) {
        this.handlers = new Map();  // run number -> its handlers
        this.next = 0;
        this.worker = null;
        // What goes to the worker until it has answered, for the page's thread should the worker
        // not load; then null.
        this.unanswered = [];
        this.inPage = null;  // the page's thread: a promise of the worker script's onmessage
        this.workerScript = workerScript;
        try {
            this.worker = makeWorker();
            this.worker.onmessage = (event) => {
                this.unanswered = null;
                this.heard(event.data);
            };
            this.worker.onerror = (event) => this.failed(event);
        } catch {
            this.worker = null;
        }
        // Resolves once the module has gone to the thread; runs start after.
        this.ready = Promise.resolve(module).then((compiled) => {
            this.module = compiled;
            this.send({type: 'module', module: compiled});
        });
    }

    // Whether the runs use a worker (rather than the page's own thread).
    get inWorker() { return this.worker !== null; }

    // The worker's script on the page's thread: its `self` is a stand-in whose messages go to
    // the page at once.
    runInPage() {
        this.worker?.terminate();
        this.worker = null;
        this.inPage ??= this.workerScript().then((script) => {
            const scope = {
                postMessage: (message) => queueMicrotask(() => this.heard(message)),
                onmessage: null,
            };
            new Function('self', script)(scope);
            return (message) => scope.onmessage({data: message});
        });
    }

    send(message) {
        if (this.worker) {
            this.unanswered?.push(message);
            this.worker.postMessage(message);
            return;
        }
        this.runInPage();
        this.inPage.then((deliver) => deliver(message), (error) => this.lost(error.message));
    }

    // The worker could not be loaded: what it was sent goes to the page's thread. Or it died: the
    // runs it had end as crashes, and later runs use the page's thread.
    failed(event) {
        event.preventDefault?.();
        const unanswered = this.unanswered;
        this.unanswered = null;
        this.runInPage();
        if (unanswered) {
            for (const message of unanswered)
                this.send(message);
            return;
        }
        this.lost(event.message || 'the worker that runs the program stopped');
    }

    lost(text) {
        const handlers = [...this.handlers.values()];
        this.handlers.clear();
        for (const handler of handlers)
            handler.crash?.(text);
    }

    heard(message) {
        const handler = this.handlers.get(message.run);
        if (!handler) return;
        if (message.type === 'flush') {
            handler.flush?.(message);
        } else {
            this.handlers.delete(message.run);
            if (message.type === 'exit') handler.exit?.(message.status);
            if (message.type === 'crash') handler.crash?.(message.message);
        }
    }

    // Starts a run with the program's arguments `args`; with `input` (bytes) it reads those and
    // then the end of input. `handlers`: flush(message), exit(status), crash(text). Returns the
    // run: { send(bytes), end(), interrupt(), cancel() }.
    start({args = [], input} = {}, handlers) {
        const run = ++this.next;
        this.handlers.set(run, handlers);
        this.send({type: 'start', run, args, input});
        // The pieces of input given at once (the lines of a paste) go in one message.
        let pieces = null;
        const piece = (kind, bytes) => {
            if (pieces) {
                pieces.push({kind, bytes});
                return;
            }
            pieces = [{kind, bytes}];
            queueMicrotask(() => {
                this.send({type: 'input', run, pieces: together(pieces)});
                pieces = null;
            });
        };
        return {
            send: (bytes) => piece('bytes', bytes),
            end: () => piece('end'),
            interrupt: () => piece('interrupt'),
            cancel: () => {
                this.handlers.delete(run);
                this.send({type: 'cancel', run});
            },
        };
    }

    // One whole run of a command: resolves to { status, stdout, stderr } (texts) or rejects with
    // the crash's text.
    command(args, inputText = '') {
        const decoders = {1: new TextDecoder(), 2: new TextDecoder()};
        const streams = {1: '', 2: ''};
        return new Promise((done, failed) => {
            this.start({args, input: new TextEncoder().encode(inputText)}, {
                flush: ({output}) => {
                    for (const {descriptor, bytes} of output)
                        streams[descriptor] += decoders[descriptor].decode(bytes, {stream: true});
                },
                exit: (status) => done({status, stdout: streams[1], stderr: streams[2]}),
                crash: (text) => failed(new Error(text)),
            });
        });
    }
}
