// One run of the program (the WASI module) for the page: its console and the folder of its result
// file, on whatever thread runs it (the page's worker, or the page itself where a worker cannot be
// had). A console read that finds no input suspends the program until the input is there, so the
// thread is never blocked by a read; input typed ahead is read at once.
//
// What the run does reaches the page as messages, through `post(message, transfer)`:
//   { type: 'flush', output, files, reads, waiting, received }  what happened since the last flush:
//       output: [{ descriptor, bytes }] of the standard output (1) and error output (2), in order;
//       files: for each file of the folder, what changed ({ name, from, bytes, size }: the bytes
//       from `from` on, up to its size), or undefined when no file changed; reads: the count of
//       console reads so far; waiting: whether the program now waits for input; received: the
//       pieces of input the run has had so far (the page may have sent more meanwhile);
//   { type: 'exit', status }  after the last flush, the program's exit status;
//   { type: 'crash', message }  after the last flush, when the module failed.
// A flush goes out whenever the program waits, at the end, and while it works at least every few
// tens of milliseconds, so that the page shows a long run as it goes: the cost of each is in
// proportion to what it carries, never to the size of the file.
import {Delivery, InputQueue} from './input_queue.js';
import {Suspender} from './suspender.js';

const kFlushBytes = 1 << 16;  // console output held back at most
const kFlushMs = 40;          // and for at most this long while the program works
const kYieldMs = 50;          // a working program lets the thread hear messages this often

// The lowest position of each file that changed since it was last sent.
const changedFrom = new WeakMap();

function noteChange(file, position) {
    const from = changedFrom.get(file);
    if (from === undefined || position < from) changedFrom.set(file, position);
}

// The shim's files grow by the size of each write, copying the whole file every time, so a long
// run would take time that grows with the square of the file's size. Here a file's bytes live in
// a store that doubles when it is full (in place, where the browser has resizable buffers, up to
// kGrowsInPlace bytes), and the writes of startRun copy into it; the shim sees them as the file's
// `data`, a view of the store as long as the file, made when it is asked for after a change
// rather than at every write. An open file's position is a number likewise, a BigInt to the
// shim. Every change is noted for the next flush.
const kGrowsInPlace = 1 << 28;
const kStored = Symbol('stored');      // a File's { store (a Uint8Array), size, view }
const kPosition = Symbol('position');  // an OpenFile's position

// Makes the store of `file` (a shim's File) hold at least `end` bytes: those it had, then zeros;
// and the file at least `end` bytes long.
function reserve(file, end) {
    const kept = file[kStored];
    if (end > kept.store.length) {
        const size = Math.max(end, 2 * kept.store.length, 4096);
        const {buffer, byteOffset} = kept.store;
        if (byteOffset === 0 && buffer.resizable && size <= buffer.maxByteLength) {
            buffer.resize(size);
            kept.store = new Uint8Array(buffer, 0, size);
        } else {
            const store = new Uint8Array(newStore(size));
            store.set(kept.store.subarray(0, kept.size));
            kept.store = store;
        }
    }
    if (end > kept.size) {
        kept.size = end;
        kept.view = null;
    }
}

// A store of `size` bytes for a file, resizable where the browser has such stores.
function newStore(size) {
    if (size <= kGrowsInPlace) {
        try {
            const store = new ArrayBuffer(size, {maxByteLength: kGrowsInPlace});
            if (store.resizable) return store;
        } catch {
            // no room for it: a store of its own size will do
        }
    }
    return new ArrayBuffer(size);
}

// The shim's files and open files get their bytes and position as above; the shim's own changes
// of a file (a cut, a write at an offset) are noted too.
let prepared = null;
function prepareShim(shim) {
    if (prepared === shim) return;
    prepared = shim;
    const {File, OpenFile} = shim;
    Object.defineProperty(File.prototype, 'data', {
        configurable: true,
        get() {
            const kept = this[kStored];
            kept.view ??= kept.store.subarray(0, kept.size);
            return kept.view;
        },
        set(bytes) { this[kStored] = {store: bytes, size: bytes.length, view: bytes}; },
    });
    Object.defineProperty(OpenFile.prototype, 'file_pos', {
        configurable: true,
        get() { return BigInt(this[kPosition]); },
        set(position) { this[kPosition] = Number(position); },
    });
    const setSize = OpenFile.prototype.fd_filestat_set_size;
    OpenFile.prototype.fd_filestat_set_size = function cut(size) {
        noteChange(this.file, Math.min(Number(size), this.file.data.byteLength));
        return setSize.call(this, size);
    };
    const writeAt = OpenFile.prototype.fd_pwrite;
    OpenFile.prototype.fd_pwrite = function writeAtOffset(data, offset) {
        noteChange(this.file, Number(offset));
        return writeAt.call(this, data, offset);
    };
}

// Resolves in a task of its own, after the messages that wait for the thread.
function nextTask() {
    if (typeof MessageChannel !== 'function') return new Promise((done) => setTimeout(done, 0));
    return new Promise((done) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
            channel.port1.close();
            done();
        };
        channel.port2.postMessage(null);
    });
}

// The console's output held back for the next flush, in one store: runs of bytes of one
// descriptor each.
class HeldOutput {
    constructor() {
        this.store = new Uint8Array(2 * kFlushBytes);
        this.size = 0;
        this.runs = [];  // [descriptor, end]
    }

    // The `length` bytes of `source` (a Uint8Array) from `at` on.
    add(descriptor, source, at, length) {
        if (this.size + length > this.store.length) {
            const store = new Uint8Array(Math.max(2 * this.store.length, this.size + length));
            store.set(this.store.subarray(0, this.size));
            this.store = store;
        }
        copy(source, at, length, this.store, this.size);
        this.size += length;
        const last = this.runs[this.runs.length - 1];
        if (last && last[0] === descriptor) {
            last[1] = this.size;
        } else {
            this.runs.push([descriptor, this.size]);
        }
    }

    // What was held, [{ descriptor, bytes }] in order; nothing is held after.
    take() {
        let start = 0;
        const pieces = this.runs.map(([descriptor, end]) => {
            const bytes = this.store.slice(start, end);
            start = end;
            return {descriptor, bytes};
        });
        this.size = 0;
        this.runs = [];
        return pieces;
    }
}

// Copies `length` bytes of `source` from `at` on into `target` at `to`: a short piece byte by byte,
// which makes no view of its own (a run makes tens of thousands of short writes).
function copy(source, at, length, target, to) {
    if (length > 64) {
        target.set(source.subarray(at, at + length), to);
        return;
    }
    for (let i = 0; i < length; ++i)
        target[to + i] = source[at + i];
}

// Views of the module's memory, made again only after the memory has grown (which gives it a new
// buffer), so that a console read or write makes none of its own.
class MemoryViews {
    constructor(memory) {
        this.memory = memory;
        this.buffer = null;
        this.words = null;  // a DataView
        this.bytes = null;  // a Uint8Array
    }

    current() {
        const {buffer} = this.memory;
        if (buffer !== this.buffer) {
            this.buffer = buffer;
            this.words = new DataView(buffer);
            this.bytes = new Uint8Array(buffer);
        }
        return this;
    }
}

// The console's descriptors are character devices, as a terminal is.
function characterDevice(shim, rights) {
    const stat = new shim.wasi.Fdstat(shim.wasi.FILETYPE_CHARACTER_DEVICE, 0);
    stat.fs_rights_base = BigInt(rights);
    return {ret: shim.wasi.ERRNO_SUCCESS, fdstat: stat};
}

// Starts one run of `module` (a compiled WebAssembly.Module) with the arguments `args` and the
// console input `input` (an InputQueue). Returns { done, cancel }: `done` resolves once the run
// has ended and posted its end (to undefined), `cancel()` ends a run that waits for input or
// works, at its next read, without another message.
export function startRun({shim, module, args = [], input, post, now = () => performance.now()}) {
    prepareShim(shim);
    const defs = shim.wasi;
    const folder = new shim.PreopenDirectory('/', []);
    const output = new HeldOutput();
    let reads = 0;
    let lastFlush = now();
    let lastYield = lastFlush;
    const sent = new WeakMap();  // file -> the size the page has
    let sentNames = '';

    function fileChanges() {
        const files = [];
        let changed = false;
        for (const [name, entry] of folder.dir.contents) {
            if (!(entry.data instanceof Uint8Array)) continue;
            const size = entry.data.byteLength;
            const had = sent.get(entry) ?? 0;
            const from = Math.min(had, changedFrom.get(entry) ?? had, size);
            const known = sent.has(entry);
            changedFrom.delete(entry);
            sent.set(entry, size);
            if (!known || from !== size || had !== size) changed = true;
            files.push({name, from, bytes: entry.data.slice(from, size), size});
        }
        const names = files.map((file) => file.name).join('/');
        if (names !== sentNames) changed = true;
        sentNames = names;
        return changed ? files : undefined;
    }

    function flush(waiting) {
        lastFlush = now();
        const joined = output.take();
        const files = fileChanges();
        const transfer = joined.map((piece) => piece.bytes.buffer);
        if (files) transfer.push(...files.map((file) => file.bytes.buffer));
        post(
            {type: 'flush', output: joined, files, reads, waiting, received: input.received},
            transfer);
    }

    // The writes of the standard output and error output go through writeConsole below.
    class ConsoleOutput extends shim.Fd {
        fd_fdstat_get() { return characterDevice(shim, defs.RIGHTS_FD_WRITE); }
    }

    // The standard input's reads go through readConsole below, which can suspend the program.
    class ConsoleInput extends shim.Fd {
        fd_fdstat_get() { return characterDevice(shim, defs.RIGHTS_FD_READ); }
    }

    const wasi = new shim.WASI(
        ['realbits', ...args], [],
        [new ConsoleInput(), new ConsoleOutput(), new ConsoleOutput(), folder], {debug: false});
    const readFile = wasi.wasiImport.fd_read;
    const writeOther = wasi.wasiImport.fd_write;

    // A read of the standard input: what the input has for it, or a suspension until it has
    // something; a program that has worked for a while is suspended for a moment too, so that a
    // control-C event or the end of the run can reach the thread.
    function readConsole(iovecs, count, readAt) {
        if (suspender.cancelled) throw new Error('the run was cancelled');
        if (suspender.resuming) {
            suspender.resumed();
        } else {
            reads += 1;
        }
        if (!input.ready) {
            flush(true);
            lastYield = now();
            suspender.suspend(input.arrival());
            return 0;
        }
        if (now() - lastYield >= kYieldMs) {
            flush(false);
            lastYield = now();
            suspender.suspend(nextTask());
            return 0;
        }
        const {words, bytes: memory} = views.current();
        let size = 0;
        for (let i = 0; i < count; ++i)
            size += words.getUint32(iovecs + 8 * i + 4, true);
        const {kind, bytes} = input.take(size);
        // The control-C event: the read is interrupted, which the program takes as that event.
        if (kind === Delivery.interrupt) return defs.ERRNO_INTR;
        let at = 0;
        for (let i = 0; i < count && at < bytes.length; ++i) {
            const buffer = words.getUint32(iovecs + 8 * i, true);
            const length = Math.min(words.getUint32(iovecs + 8 * i + 4, true), bytes.length - at);
            copy(bytes, at, length, memory, buffer);
            at += length;
        }
        words.setUint32(readAt, at, true);
        return defs.ERRNO_SUCCESS;
    }
    // A write of the standard output or error output, held for the next flush: a working program
    // has its output flushed now and then, so that the page shows it as it goes.
    function writeConsole(descriptor, iovecs, count, writtenAt) {
        const {words, bytes} = views.current();
        let written = 0;
        for (let i = 0; i < count; ++i) {
            const length = words.getUint32(iovecs + 8 * i + 4, true);
            output.add(descriptor, bytes, words.getUint32(iovecs + 8 * i, true), length);
            written += length;
        }
        words.setUint32(writtenAt, written, true);
        if (output.size >= kFlushBytes || now() - lastFlush >= kFlushMs) flush(false);
        return defs.ERRNO_SUCCESS;
    }
    // A write of a file of the folder, from the module's memory straight into the file's store
    // (the shim would copy each piece first, and make objects for each); other descriptors go to
    // the shim.
    function writeFile(descriptor, iovecs, count, writtenAt) {
        const open = wasi.fds[descriptor];
        if (!(open instanceof shim.OpenFile))
            return writeOther(descriptor, iovecs, count, writtenAt);
        const {words, bytes} = views.current();
        const {file} = open;
        if (file.readonly) {
            words.setUint32(writtenAt, 0, true);
            return defs.ERRNO_BADF;
        }
        let size = 0;
        for (let i = 0; i < count; ++i)
            size += words.getUint32(iovecs + 8 * i + 4, true);
        const position = open[kPosition];
        if (size > 0) {
            reserve(file, position + size);
            const {store} = file[kStored];
            let at = position;
            for (let i = 0; i < count; ++i) {
                const length = words.getUint32(iovecs + 8 * i + 4, true);
                copy(bytes, words.getUint32(iovecs + 8 * i, true), length, store, at);
                at += length;
            }
            open[kPosition] = at;
            noteChange(file, position);
        }
        words.setUint32(writtenAt, size, true);
        return defs.ERRNO_SUCCESS;
    }
    wasi.wasiImport.fd_write = (descriptor, iovecs, count, writtenAt) =>
        (descriptor === 1 || descriptor === 2 ? writeConsole(descriptor, iovecs, count, writtenAt) :
                                                writeFile(descriptor, iovecs, count, writtenAt));
    wasi.wasiImport.fd_read = (descriptor, iovecs, count, readAt) =>
        (descriptor === 0 ? readConsole(iovecs, count, readAt) :
                            readFile(descriptor, iovecs, count, readAt));
    const instance = new WebAssembly.Instance(module, {wasi_snapshot_preview1: wasi.wasiImport});
    wasi.inst = instance;
    const views = new MemoryViews(instance.exports.memory);
    const suspender = new Suspender(instance);

    const done = suspender.run(() => instance.exports._start())
                     .then(
                         (finished) => {
                             if (!finished) return;
                             flush(false);
                             post({type: 'exit', status: 0});
                         },
                         (error) => {
                             if (suspender.cancelled) return;
                             flush(false);
                             if (error instanceof shim.WASIProcExit) {
                                 post({type: 'exit', status: error.code});
                             } else {
                                 post({type: 'crash', message: String(error?.message ?? error)});
                             }
                         });
    return {
        done,
        cancel: () => {
            suspender.cancel();
            input.wake();
        },
    };
}

// The runs of one thread, driven by the page's messages:
//   { type: 'module', module }  the compiled module, sent once;
//   { type: 'start', run, args, input }  starts run number `run`; with `input` (bytes) the run
//       reads those and then the end of input, as from a file; without, it reads what comes;
//   { type: 'input', run, pieces }  pieces of input, in order: [{ kind, bytes }] with the kind
//       'bytes', 'end' or 'interrupt';
//   { type: 'cancel', run }  ends the run without another message.
// Each message of a run to the page carries its number as `run`.
export function serveRuns(shim, post) {
    let module = null;
    const runs = new Map();
    return (message) => {
        if (message.type === 'module') {
            module = message.module;
            return;
        }
        if (message.type === 'start') {
            const input = new InputQueue();
            if (message.input) {
                input.pushBytes(message.input);
                input.close();
            }
            const id = message.run;
            let run;
            try {
                run = startRun({
                    shim,
                    module,
                    args: message.args ?? [],
                    input,
                    post: (answer, transfer) => post({...answer, run: id}, transfer),
                });
            } catch (error) {
                post({type: 'crash', run: id, message: String(error?.message ?? error)});
                return;
            }
            runs.set(id, {input, cancel: run.cancel});
            run.done.then(() => runs.delete(id));
            return;
        }
        const run = runs.get(message.run);
        if (!run) return;
        if (message.type === 'cancel') {
            run.cancel();
            runs.delete(message.run);
            return;
        }
        for (const {kind, bytes} of message.pieces) {
            if (kind === 'bytes') {
                run.input.pushBytes(bytes);
            } else if (kind === 'end') {
                run.input.pushEnd();
            } else if (kind === 'interrupt') {
                run.input.interrupt();
            }
        }
    };
}
