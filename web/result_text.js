// The page's copy of a result file as the run changes it: its bytes and where each of its lines
// starts. A change is the file's bytes from some position on (everything after that position is
// replaced), so an append costs what it adds, and a cut costs nothing more.

const kLineFeed = 10;
const kCarriageReturn = 13;

export class ResultText {
    constructor(name) {
        this.name = name;
        this.store = new Uint8Array(4096);
        this.size = 0;
        // starts[i]: where line i starts; line i ends before starts[i + 1] (its line feed
        // included) or at the end of the file.
        this.starts = new Uint32Array(256);
        this.starts[0] = 0;
        this.lineEnds = 0;  // how many line feeds the file holds
        this.widest = 0;    // the most characters a line has had (an upper bound after a cut)
    }

    // The file's bytes as they stand (a view: valid until the next change).
    get bytes() { return this.store.subarray(0, this.size); }

    // How many lines there are: a last line without its line feed counts, an empty end does not.
    get lineCount() { return this.lineEnds + (this.starts[this.lineEnds] < this.size ? 1 : 0); }

    // The file from `from` on is `bytes`.
    apply(from, bytes) {
        if (from < this.size) this.cut(from);
        const end = this.size + bytes.length;
        if (end > this.store.length) {
            const store = new Uint8Array(Math.max(end, 2 * this.store.length));
            store.set(this.bytes);
            this.store = store;
        }
        this.store.set(bytes, this.size);
        for (let at = this.size; at < end; ++at) {
            if (this.store[at] !== kLineFeed) continue;
            this.endLine(at + 1);
        }
        this.size = end;
        const lastStart = this.starts[this.lineEnds];
        this.widest = Math.max(this.widest, end - lastStart);
    }

    // Line i's text as the program wrote it, without its CR LF (or LF) line end.
    line(i, decoder) {
        const start = this.starts[i];
        let end = i < this.lineEnds ? this.starts[i + 1] - 1 : this.size;
        if (i < this.lineEnds && end > start && this.store[end - 1] === kCarriageReturn) end -= 1;
        return decoder.decode(this.store.subarray(start, end));
    }

    endLine(next) {
        const width = next - 1 - this.starts[this.lineEnds];
        if (width > this.widest) this.widest = width;
        this.lineEnds += 1;
        if (this.lineEnds + 1 > this.starts.length) {
            const starts = new Uint32Array(2 * this.starts.length);
            starts.set(this.starts);
            this.starts = starts;
        }
        this.starts[this.lineEnds] = next;
    }

    cut(size) {
        this.size = size;
        // The lines that end before the cut stay; the one the cut falls in is open again.
        let ends = this.lineEnds;
        while (ends > 0 && this.starts[ends] > size)
            ends -= 1;
        this.lineEnds = ends;
    }
}
