// The console's input between the page and the worker that runs the program, through one
// SharedArrayBuffer: a header of three 32-bit words (the state, the kind of delivery, its length)
// and the bytes. The worker asks for input and sleeps until the page has delivered; the page keeps
// what the user typed ahead until the program asks for it.

export const Delivery = Object.freeze({bytes: 0, end: 1, interrupt: 2});

const kState = 0;
const kKind = 1;
const kLength = 2;
const kHeaderBytes = 12;
const kWaiting = 0;
const kDelivered = 1;

export function makeChannelBuffer(capacity = 65536) {
    return new SharedArrayBuffer(kHeaderBytes + capacity);
}

// The worker's side.
export class Channel {
    constructor(buffer) {
        this.header = new Int32Array(buffer, 0, 3);
        this.data = new Uint8Array(buffer, kHeaderBytes);
    }

    // One read of at most `size` bytes: `ask` tells the page, then the worker waits for it.
    receive(size, ask) {
        Atomics.store(this.header, kState, kWaiting);
        ask(size);
        while (Atomics.load(this.header, kState) === kWaiting) {
            Atomics.wait(this.header, kState, kWaiting);
        }
        const kind = Atomics.load(this.header, kKind);
        const length = Math.min(Atomics.load(this.header, kLength), size);
        return {kind, bytes: this.data.slice(0, length)};
    }
}

// The page's side: the input typed so far, handed over read by read.
export class Feeder {
    constructor(buffer) {
        this.header = new Int32Array(buffer, 0, 3);
        this.data = new Uint8Array(buffer, kHeaderBytes);
        this.queue = [];  // pieces of input: { kind, bytes }
        this.wanted = 0;  // the size of the read the program waits in, 0 when it does not wait
    }

    get waiting() { return this.wanted > 0; }

    // Bytes of a line (with its line feed), or a line cut short by the end-of-input key.
    pushBytes(bytes) {
        this.queue.push({kind: Delivery.bytes, bytes});
        this.flush();
    }

    // A read of no bytes: the end of input.
    pushEnd() {
        this.queue.push({kind: Delivery.end, bytes: new Uint8Array()});
        this.flush();
    }

    // The control-C event: what was typed ahead is dropped, and the pending or the next read is
    // interrupted.
    interrupt() {
        this.queue = [{kind: Delivery.interrupt, bytes: new Uint8Array()}];
        this.flush();
    }

    // The program asks for at most `size` bytes.
    requested(size) {
        this.wanted = Math.max(1, size);
        this.flush();
    }

    flush() {
        if (!this.waiting || this.queue.length === 0) return;
        const piece = this.queue[0];
        let length = 0;
        if (piece.kind === Delivery.bytes) {
            length = Math.min(piece.bytes.length, this.wanted, this.data.length);
            this.data.set(piece.bytes.subarray(0, length));
            if (length < piece.bytes.length) {
                piece.bytes = piece.bytes.subarray(length);
            } else {
                this.queue.shift();
            }
        } else {
            this.queue.shift();
        }
        this.wanted = 0;
        Atomics.store(this.header, kKind, piece.kind);
        Atomics.store(this.header, kLength, length);
        Atomics.store(this.header, kState, kDelivered);
        Atomics.notify(this.header, kState);
    }
}
