// The line editing of a console, for the terminal on the page: what is typed is echoed and kept
// until Enter hands the line (UTF-8, with its line feed) to the program; Backspace erases the last
// character, Ctrl+U the whole line; Ctrl+C is the control-C event; Ctrl+D hands over what was
// typed without a line end, and on an empty line is the end of input; Ctrl+Z on an empty line is
// the record of the single byte 26, which the program also reads as the end of input.

const kEnter = '\r';
const kLineFeed = '\n';
const kControlC = '\x03';
const kControlD = '\x04';
const kBackspace = '\x7f';
const kControlH = '\b';
const kControlU = '\x15';
const kControlZ = '\x1a';
const kEscape = '\x1b';
const kTab = '\t';

// The columns a character takes on the terminal: wide East Asian characters and emoji 2,
// combining marks 0, all others 1.
const kWide = new RegExp(
    '[\\u1100-\\u115F\\u2E80-\\u303E\\u3041-\\u33FF\\u3400-\\u4DBF\\u4E00-\\u9FFF\\uA000-\\uA4CF' +
        '\\uAC00-\\uD7A3\\uF900-\\uFAFF\\uFE30-\\uFE4F\\uFF00-\\uFF60\\uFFE0-\\uFFE6' +
        '\\u{1F300}-\\u{1F64F}\\u{1F900}-\\u{1F9FF}\\u{20000}-\\u{3FFFD}]',
    'u');
const kCombining = /\p{M}/u;

export function columnsOf(character) {
    if (kCombining.test(character)) return 0;
    return kWide.test(character) ? 2 : 1;
}

// Whether a UTF-16 unit is a control character (C0, DEL or C1): Enter, Backspace, Tab and the
// like, which are keys of their own rather than part of what is typed.
const isControl = (code) => code < 0x20 || (code >= 0x7f && code < 0xa0);

const encoder = new TextEncoder();

export class LineEditor {
    // `echo(text)` writes to the terminal; `send(bytes)` hands bytes to the program; `end()` is the
    // end of input; `interrupt()` the control-C event.
    constructor({echo, send, end, interrupt}) {
        this.show = echo;
        this.echoed = [];  // what the keys of one input echo, shown at once
        this.send = send;
        this.end = end;
        this.interrupt = interrupt;
        this.line = '';    // what was typed on the current line
        this.handed = [];  // what one input hands over, in order: texts of lines, and events
    }

    // What the terminal reports for a key or a paste. The echo of a whole paste goes to the
    // terminal in one piece. The characters between two control characters are typed as one piece,
    // so that a long paste costs little more than its length.
    input(data) {
        // Cursor and function keys come as escape sequences; a console line has no use for them.
        if (data.startsWith(kEscape)) return;
        let start = 0;
        for (let i = 0; i < data.length; ++i) {
            if (!isControl(data.charCodeAt(i))) continue;
            if (i > start) this.type(data.slice(start, i));
            this.key(data[i]);
            start = i + 1;
        }
        if (start < data.length) this.type(data.slice(start));
        this.handOver();
        const text = this.echoed.join('');
        this.echoed = [];
        if (text) this.show(text);
    }

    echo(text) { this.echoed.push(text); }

    // Characters that are not control characters: they go into the line.
    type(text) {
        this.line += text;
        this.echo(text);
    }

    key(character) {
        switch (character) {
            case kEnter:
            case kLineFeed:
                this.echo(kLineFeed);
                this.hand(this.line + kLineFeed);
                return;
            case kBackspace:
            case kControlH:
                this.erase(1);
                return;
            case kControlU:
                this.erase(Infinity);
                return;
            case kControlC:
                this.line = '';
                this.echo('^C' + kLineFeed);
                this.handed.push(this.interrupt);
                return;
            case kControlD:
                if (this.line.length === 0) {
                    this.handed.push(this.end);
                } else {
                    this.hand(this.line);
                }
                return;
            case kControlZ:
                if (this.line.length === 0) {
                    this.echo('^Z' + kLineFeed);
                    this.hand('\x1a\n');
                }
                return;
            case kTab:
                // Kept in the line, shown as one blank.
                this.line += character;
                this.echo(' ');
                return;
            default:
                // Other control characters are not typed into a line.
        }
    }

    // What was typed on the current line and not yet handed over is dropped.
    clear() { this.line = ''; }

    hand(text) {
        this.line = '';
        this.handed.push(text);
    }

    // Hands over what the input gave, in order: the bytes of the lines (UTF-8) and the events. The
    // lines of a paste are encoded together when they are all ASCII (a byte a character), which
    // costs far less than a line at a time.
    handOver() {
        const handed = this.handed;
        this.handed = [];
        const joined = handed.filter((item) => typeof item === 'string').join('');
        const bytes = encoder.encode(joined);
        const together = bytes.length === joined.length;
        let at = 0;
        for (const item of handed) {
            if (typeof item !== 'string') {
                item();
            } else if (together) {
                this.send(bytes.subarray(at, at + item.length));
                at += item.length;
            } else {
                this.send(encoder.encode(item));
            }
        }
    }

    // Erases the last `count` characters of the line (each a code point, as typed), or as many as
    // it has.
    erase(count) {
        let text = '';
        for (let i = 0; i < count && this.line.length > 0; ++i) {
            let cut = this.line.length - 1;
            const low = this.line.charCodeAt(cut);
            if (cut > 0 && low >= 0xdc00 && low <= 0xdfff) {
                const high = this.line.charCodeAt(cut - 1);
                if (high >= 0xd800 && high <= 0xdbff) cut -= 1;
            }
            const character = this.line.slice(cut);
            this.line = this.line.slice(0, cut);
            const columns = character === kTab ? 1 : columnsOf(character);
            text += '\b'.repeat(columns) + ' '.repeat(columns) + '\b'.repeat(columns);
        }
        if (text) this.echo(text);
    }
}
