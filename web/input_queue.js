// The console's input on its way to the program: what was typed (or a command's whole input),
// kept until the program reads it and handed over read by read. A read gets at most one piece, as
// from a terminal: the bytes of a line with its line feed (or as much of them as the read takes),
// a line cut short by the end-of-input key, the end of input, or the control-C event.

export const Delivery = Object.freeze({bytes: 0, end: 1, interrupt: 2});

const kNothing = new Uint8Array();

export class InputQueue {
    constructor() {
        this.pieces = [];     // { kind, bytes }
        this.received = 0;    // how many pieces have come
        this.closed = false;  // the input has ended for good: every read after the last piece
        this.arrived = null;  // resolves the promise of arrival() once a piece is there
    }

    // Whether a read would get something now.
    get ready() { return this.pieces.length > 0 || this.closed; }

    // Bytes of a line (with its line feed), or a line cut short by the end-of-input key.
    pushBytes(bytes) { this.push({kind: Delivery.bytes, bytes}); }

    // A read of no bytes: the end of input, after which more input may come.
    pushEnd() { this.push({kind: Delivery.end, bytes: kNothing}); }

    // The control-C event: what was typed ahead is dropped, and the pending or the next read is
    // interrupted.
    interrupt() {
        this.pieces = [];
        this.push({kind: Delivery.interrupt, bytes: kNothing});
    }

    // The end of the input for good, as at the end of a file: every read after the pieces there
    // are gets the end of input.
    close() {
        this.closed = true;
        this.wake();
    }

    // One read of at most `size` bytes: the piece it gets, or null when there is none yet.
    take(size) {
        const piece = this.pieces[0];
        if (!piece) return this.closed ? {kind: Delivery.end, bytes: kNothing} : null;
        if (piece.kind !== Delivery.bytes || piece.bytes.length <= size) {
            this.pieces.shift();
            return piece;
        }
        const part = piece.bytes.subarray(0, Math.max(1, size));
        piece.bytes = piece.bytes.subarray(part.length);
        return {kind: Delivery.bytes, bytes: part};
    }

    // Resolves once a read would get something.
    arrival() {
        if (this.ready) return Promise.resolve();
        return new Promise((done) => {
            this.arrived = done;
        });
    }

    push(piece) {
        this.received += 1;
        this.pieces.push(piece);
        this.wake();
    }

    wake() {
        const done = this.arrived;
        this.arrived = null;
        done?.();
    }
}
