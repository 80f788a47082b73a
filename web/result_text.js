// The page's copy of a result file as the run changes it: its bytes and where each of its lines
// starts. A change is the file's bytes from some position on (everything after that position is
// replaced), so an append costs what it adds, and a cut costs nothing more. The bytes stay in the
// pieces the changes brought (no copy of the file grows with it); the whole file is put together
// only when it is asked for.

const kLineFeed = 10;
const kCarriageReturn = 13;

export class ResultText {
    constructor(name) {
        this.name = name;
        this.pieces = [];  // Uint8Array, in order
        this.ends = [];    // ends[k]: the position just after pieces[k]
        this.size = 0;
        this.whole = null;  // the file as one Uint8Array, once asked for, until the next change
        // starts[i]: where line i starts; line i ends before starts[i + 1] (its line feed
        // included) or at the end of the file.
        this.starts = new Uint32Array(256);
        this.starts[0] = 0;
        this.lineEnds = 0;  // how many line feeds the file holds
        this.widest = 0;    // the most characters a line has had (an upper bound after a cut)
    }

    // The file's bytes as they stand (valid until the next change).
    get bytes() {
        if (!this.whole) {
            if (this.pieces.length === 1) {
                this.whole = this.pieces[0];
            } else {
                this.whole = new Uint8Array(this.size);
                this.pieces.forEach(
                    (piece, k) => this.whole.set(piece, this.ends[k] - piece.length));
            }
        }
        return this.whole;
    }

    // How many lines there are: a last line without its line feed counts, an empty end does not.
    get lineCount() { return this.lineEnds + (this.starts[this.lineEnds] < this.size ? 1 : 0); }

    // The file from `from` on is `bytes`, which the copy keeps (they must not change after).
    apply(from, bytes) {
        if (from < this.size) this.cut(from);
        this.whole = null;
        for (let at = 0; at < bytes.length; ++at) {
            if (bytes[at] === kLineFeed) this.endLine(this.size + at + 1);
        }
        if (bytes.length > 0) {
            this.size += bytes.length;
            this.pieces.push(bytes);
            this.ends.push(this.size);
        }
        this.widest = Math.max(this.widest, this.size - this.starts[this.lineEnds]);
    }

    // The byte at `position` (inside the file).
    byteAt(position) {
        const k = this.pieceAt(position);
        return this.pieces[k][position - (this.ends[k] - this.pieces[k].length)];
    }

    // Line i's text as the program wrote it, without its CR LF (or LF) line end.
    line(i, decoder) {
        const start = this.starts[i];
        let end = i < this.lineEnds ? this.starts[i + 1] - 1 : this.size;
        if (i < this.lineEnds && end > start && this.byteAt(end - 1) === kCarriageReturn) end -= 1;
        return decoder.decode(this.slice(start, end));
    }

    // The bytes from `start` to `end`: a view of one piece, or a copy of those it spans.
    slice(start, end) {
        if (start >= end) return new Uint8Array();
        const first = this.pieceAt(start);
        const begin = (k) => this.ends[k] - this.pieces[k].length;
        if (end <= this.ends[first]) {
            return this.pieces[first].subarray(start - begin(first), end - begin(first));
        }
        const bytes = new Uint8Array(end - start);
        for (let k = first; k < this.pieces.length && begin(k) < end; ++k) {
            const from = Math.max(start, begin(k));
            const to = Math.min(end, this.ends[k]);
            bytes.set(this.pieces[k].subarray(from - begin(k), to - begin(k)), from - start);
        }
        return bytes;
    }

    // The piece that holds `position`.
    pieceAt(position) {
        let low = 0;
        let high = this.ends.length - 1;
        while (low < high) {
            const middle = (low + high) >> 1;
            if (this.ends[middle] <= position) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return low;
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
        this.whole = null;
        // The pieces after the cut go; the one it falls in keeps what is before it.
        const kept = size === 0 ? 0 : this.pieceAt(size - 1) + 1;
        this.pieces.length = kept;
        this.ends.length = kept;
        if (kept > 0) {
            const last = this.pieces[kept - 1];
            this.pieces[kept - 1] = last.subarray(0, last.length - (this.ends[kept - 1] - size));
            this.ends[kept - 1] = size;
        }
        this.size = size;
        // The lines that end before the cut stay; the one the cut falls in is open again.
        let ends = this.lineEnds;
        while (ends > 0 && this.starts[ends] > size)
            ends -= 1;
        this.lineEnds = ends;
    }
}
