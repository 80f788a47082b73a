// Runs one run of the program (the WASI module) off the page's thread, so that its blocking console
// reads wait without freezing the page. The page hands over the compiled module and a shared
// buffer; a console read posts "read" and sleeps on the buffer (Atomics.wait) until the page has
// put the bytes of the terminal's input there, the end of input or the control-C event.
import {Channel, Delivery} from './channel.js';
import * as shim from './vendor/browser_wasi_shim/index.js';

const {Fd, OpenFile, PreopenDirectory, WASI, wasi: defs} = shim;

// The shim's files grow by the size of each write, copying the whole file every time, so a long
// run would take time that grows with the square of the file's size. Here a file's bytes are a
// view of a store that doubles when it is full.
OpenFile.prototype.fd_write = function write(data) {
    if (this.file.readonly) return {ret: defs.ERRNO_BADF, nwritten: 0};
    const position = Number(this.file_pos);
    const end = position + data.byteLength;
    const bytes = this.file.data;
    if (end > bytes.byteLength) {
        let store = bytes.buffer;
        if (bytes.byteOffset !== 0 || end > store.byteLength) {
            store = new ArrayBuffer(Math.max(end, 2 * bytes.byteLength, 4096));
            new Uint8Array(store).set(bytes);
        }
        this.file.data = new Uint8Array(store, 0, end);
    }
    this.file.data.set(data, position);
    this.file_pos = BigInt(end);
    return {ret: defs.ERRNO_SUCCESS, nwritten: data.byteLength};
};

// The console's descriptors are character devices, as a terminal is.
function characterDevice(rights) {
    const stat = new defs.Fdstat(defs.FILETYPE_CHARACTER_DEVICE, 0);
    stat.fs_rights_base = BigInt(rights);
    return {ret: defs.ERRNO_SUCCESS, fdstat: stat};
}

// The console's output and error output: their bytes go to the page as they are written.
class ConsoleOutput extends Fd {
    constructor(descriptor) {
        super();
        this.descriptor = descriptor;
    }

    fd_fdstat_get() { return characterDevice(defs.RIGHTS_FD_WRITE); }

    fd_write(data) {
        self.postMessage({type: 'output', descriptor: this.descriptor, bytes: data.slice()});
        return {ret: defs.ERRNO_SUCCESS, nwritten: data.byteLength};
    }
}

// The console's input: each read waits for what the page delivers.
class ConsoleInput extends Fd {
    constructor(channel, beforeRead) {
        super();
        this.channel = channel;
        this.beforeRead = beforeRead;
    }

    fd_fdstat_get() { return characterDevice(defs.RIGHTS_FD_READ); }

    fd_read(size) {
        this.beforeRead();
        const ask = (wanted) => self.postMessage({type: 'read', size: wanted});
        const {kind, bytes} = this.channel.receive(size, ask);
        // The control-C event: the read is interrupted, which the program takes as that event.
        if (kind === Delivery.interrupt) return {ret: defs.ERRNO_INTR, data: new Uint8Array()};
        return {ret: defs.ERRNO_SUCCESS, data: bytes};
    }
}

function run({module, buffer}) {
    const folder = new PreopenDirectory('/', []);
    // The result file is shown on the page as it grows: its folder is sent whenever the program
    // has written to a file since the last time and waits for input, and when it ends.
    let filesChanged = false;
    const sendFiles = () => {
        if (!filesChanged) return;
        filesChanged = false;
        const files = [];
        for (const [name, entry] of folder.dir.contents) {
            if (entry.data instanceof Uint8Array) files.push({name, bytes: entry.data.slice()});
        }
        self.postMessage({type: 'files', files}, files.map((file) => file.bytes.buffer));
    };

    const channel = new Channel(buffer);
    const fds = [
        new ConsoleInput(channel, sendFiles),
        new ConsoleOutput(1),
        new ConsoleOutput(2),
        folder,
    ];
    const wasi = new WASI(['realbits'], [], fds, {debug: false});
    for (const name of ['fd_write', 'fd_filestat_set_size', 'path_open', 'path_unlink_file']) {
        const call = wasi.wasiImport[name];
        wasi.wasiImport[name] = (descriptor, ...rest) => {
            if (descriptor > 2) filesChanged = true;
            return call(descriptor, ...rest);
        };
    }

    let status;
    try {
        const instance =
            new WebAssembly.Instance(module, {wasi_snapshot_preview1: wasi.wasiImport});
        status = wasi.start(instance);
    } catch (error) {
        sendFiles();
        self.postMessage({type: 'crash', message: String(error?.message ?? error)});
        return;
    }
    sendFiles();
    self.postMessage({type: 'exit', status});
}

self.onmessage = (event) => {
    if (event.data.type === 'start') run(event.data);
};
