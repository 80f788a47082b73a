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

const encoder = new TextEncoder();

export class LineEditor {
    // `echo(text)` writes to the terminal; `send(bytes)` hands bytes to the program; `end()` is the
    // end of input; `interrupt()` the control-C event.
    constructor({echo, send, end, interrupt}) {
        this.show = echo;
        this.echoed = '';  // what the keys of one input echo, shown at once
        this.send = send;
        this.end = end;
        this.interrupt = interrupt;
        this.line = [];  // the characters typed on the current line
    }

    // What the terminal reports for a key or a paste. The echo of a whole paste goes to the
    // terminal in one piece.
    input(data) {
        // Cursor and function keys come as escape sequences; a console line has no use for them.
        if (data.startsWith(kEscape)) return;
        for (const character of data)
            this.key(character);
        const text = this.echoed;
        this.echoed = '';
        if (text) this.show(text);
    }

    echo(text) { this.echoed += text; }

    key(character) {
        switch (character) {
            case kEnter:
            case kLineFeed:
                this.echo(kLineFeed);
                this.hand(encoder.encode(this.line.join('') + kLineFeed));
                return;
            case kBackspace:
            case kControlH:
                this.erase(1);
                return;
            case kControlU:
                this.erase(this.line.length);
                return;
            case kControlC:
                this.line = [];
                this.echo('^C' + kLineFeed);
                this.interrupt();
                return;
            case kControlD:
                if (this.line.length === 0) {
                    this.end();
                } else {
                    this.hand(encoder.encode(this.line.join('')));
                }
                return;
            case kControlZ:
                if (this.line.length === 0) {
                    this.echo('^Z' + kLineFeed);
                    this.hand(new Uint8Array([26, 10]));
                }
                return;
            case kTab:
                // Kept in the line, shown as one blank.
                this.line.push(character);
                this.echo(' ');
                return;
            default:
                if (character < ' ' || character === '\x7f' ||
                    (character >= '\x80' && character < '\xa0')) {
                    return;  // other control characters are not typed into a line
                }
                this.line.push(character);
                this.echo(character);
        }
    }

    // What was typed on the current line and not yet handed over is dropped.
    clear() { this.line = []; }

    hand(bytes) {
        this.line = [];
        this.send(bytes);
    }

    erase(count) {
        let text = '';
        for (let i = 0; i < count && this.line.length > 0; ++i) {
            const character = this.line.pop();
            const columns = character === kTab ? 1 : columnsOf(character);
            text += '\b'.repeat(columns) + ' '.repeat(columns) + '\b'.repeat(columns);
        }
        if (text) this.echo(text);
    }
}
