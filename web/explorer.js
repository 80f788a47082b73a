// The explorer: one value in one of the formats of the program's explain command, taken apart:
// its bits as buttons (a press flips one), its fields, its exact value, the error of what was
// typed, its ulp, the next values down and up (buttons that step to them), the interval of the
// decimals that round to it and the shortest of them; for an operation, its operands, its exact
// result and the exceptions it raises. Every fact comes from the program's own
// `realbits explain --json`, run in an instance of the module of its own. The values that the
// dialogue reports are listed too, each in the format of its kind, so that a student can go from
// a line of the console to its bits.

export const kFormats = ['binary16', 'bfloat16', 'binary32', 'binary64', 'x87', 'binary128'];
const kKindFormats = {
    4: 'binary32',
    8: 'binary64',
    16: 'binary128'
};
const kFolded = 48;  // decimals longer than this show folded
const kListed = 12;  // the dialogue's values listed, the latest first
const kFields = ['sign', 'exponent', 'integer', 'fraction'];
const kSmallX = 0x78;
const kSmallB = 0x62;
const kColon = 0x3a;
const kDigitZero = 0x30;
const kDigitOne = 0x31;
const kBlank = 0x20;
const kCarriageReturn = 0x0d;
const kFieldNames = {
    sign: 'sign',
    exponent: 'exponent',
    integer: 'integer bit',
    fraction: 'fraction'
};

// The values of the dialogue's reports in a result file, read as the file grows: for each report
// its kind, the number of its echo line ("x: ..."), and the number of its first "bx:" line. The
// lines are looked at byte by byte; a report's text is read only when it is asked for (value()),
// so that a long run's reports cost little until one is shown.
export class ReportScanner {
    constructor() {
        this.next = 0;  // the first line not yet read
        this.kind = null;
        this.echoLine = -1;  // the last echo line, -1 before the first
    }

    // The reports completed since the last call, from a ResultText: { kind, line, echoed,
    // bitsLine }, where `line` is the number of the echo line (0 when there was none: `echoed`
    // false).
    scan(text, decoder) {
        const found = [];
        const complete = text.lineEnds;             // the lines that have their line end
        this.next = Math.min(this.next, complete);  // a cut takes lines away from the end
        while (this.next < complete) {
            if (this.next === 1) {
                const kind = /^ Tipul: REAL\((4|8|16)\)$/.exec(text.line(1, decoder));
                this.kind = kind ? Number(kind[1]) : null;
            }
            const first = byteOf(text, this.next, 0);
            if (first === kSmallX && byteOf(text, this.next, 1) === kColon)
                this.echoLine = this.next;
            if (first === kSmallB && byteOf(text, this.next, 1) === kSmallX &&
                byteOf(text, this.next, 2) === kColon && this.kind) {
                const lines = this.kind === 16 ? 2 : 1;
                if (this.next + lines > complete) break;  // its second line is still to come
                if (bitsIn(text, this.next, lines, 8 * this.kind)) {
                    found.push({
                        kind: this.kind,
                        line: Math.max(this.echoLine, 0),
                        echoed: this.echoLine >= 0,
                        bitsLine: this.next,
                    });
                }
                this.next += lines;
                continue;
            }
            this.next += 1;
        }
        return found;
    }

    // A report's value, read from the text it was found in: { kind, echo (the echo line, '' when
    // there was none), bits (every bit, the blanks taken out), line }.
    static value(text, {kind, line, echoed, bitsLine}, decoder) {
        let bits = text.line(bitsLine, decoder).slice(3);
        if (kind === 16) bits += text.line(bitsLine + 1, decoder);
        return {
            kind,
            echo: echoed ? text.line(line, decoder) : '',
            bits: bits.replace(/ /g, ''),
            line,
        };
    }
}

// The byte at `offset` in line `line` of `text` (a line that has its line end), or -1 past the
// line.
function byteOf(text, line, offset) {
    const at = text.starts[line] + offset;
    return at < text.starts[line + 1] ? text.byteAt(at) : -1;
}

// Whether the `lines` lines from line `first` of `text` hold `count` bits after the first one's
// "bx:": 0s and 1s with blanks between them, and nothing else before their line ends.
function bitsIn(text, first, lines, count) {
    let bits = 0;
    for (let line = first; line < first + lines; ++line) {
        let end = text.starts[line + 1] - 1;
        if (end > text.starts[line] && text.byteAt(end - 1) === kCarriageReturn) end -= 1;
        for (let at = text.starts[line] + (line === first ? 3 : 0); at < end; ++at) {
            const byte = text.byteAt(at);
            if (byte === kDigitZero || byte === kDigitOne) {
                bits += 1;
            } else if (byte !== kBlank) {
                return false;
            }
        }
    }
    return bits === count;
}

// An encoding of `bits` bits as explain reads it: 0x and every hexadecimal digit.
export function encodingOf(value, bits) {
    return `0x${value.toString(16).toUpperCase().padStart(bits / 4, '0')}`;
}

const make = (tag, properties = {}, ...children) => {
    const node = document.createElement(tag);
    Object.assign(node, properties);
    node.append(...children);
    return node;
};

// A decimal of explain's JSON ({ decimal, significantDigits, complete }): folded when long.
function decimalNode(decimal) {
    if (!decimal) return document.createTextNode('none');
    const text = decimal.decimal + (decimal.complete ? '' : '…');
    if (text.length <= kFolded) return document.createTextNode(text);
    const digits = decimal.significantDigits === null ?
        '' :
        ` (${decimal.significantDigits} significant digits)`;
    return make(
        'details', {className: 'folded'},
        make('summary', {}, `${text.slice(0, kFolded - 8)}…${digits}`),
        make('span', {className: 'unfolded'}, text));
}

const flagsText = (flags) =>
    Object.entries(flags).filter(([, raised]) => raised).map(([name]) => name).join(', ') || 'none';

export class Explorer {
    // `panel`: the element to build in; `command(args)`: a promise of a whole run of the program
    // ({ status, stdout, stderr }).
    constructor({panel, command}) {
        this.command = command;
        this.json = null;
        this.shown = {value: '', format: ''};
        this.focusedBit = 0;
        this.runs = 0;
        this.latest = null;  // the dialogue's latest value not yet shown
        this.visible = false;

        this.value = make('input', {
            id: 'explore-value',
            value: '0.1',
            spellcheck: false,
            autocomplete: 'off',
        });
        this.value.setAttribute('autocapitalize', 'off');
        this.format = make('select', {id: 'explore-format'});
        for (const name of kFormats)
            this.format.append(make('option', {value: name, textContent: name}));
        this.format.value = 'binary64';
        const form = make(
            'form', {className: 'explore-form'},
            make('label', {htmlFor: 'explore-value', textContent: 'Value'}), this.value,
            make('label', {htmlFor: 'explore-format', textContent: 'Format'}), this.format,
            make('button', {type: 'submit', textContent: 'Explain'}));
        form.addEventListener('submit', (event) => {
            event.preventDefault();
            this.explain(this.value.value, this.format.value);
        });
        this.format.addEventListener(
            'change', () => this.explain(this.value.value, this.format.value));
        this.problem = make('p', {id: 'explore-problem', className: 'explore-problem'});
        this.problem.setAttribute('role', 'alert');
        this.bits = make('div', {id: 'explore-bits', className: 'bits'});
        this.bits.setAttribute('role', 'group');
        this.bits.setAttribute(
            'aria-label', 'The bits, the most significant first: press one to flip it');
        this.bits.addEventListener('keydown', (event) => this.bitKey(event));
        this.legend = make('p', {className: 'bits-legend'});
        this.facts = make('dl', {id: 'explore-facts', className: 'facts'});
        this.down = make(
            'button',
            {type: 'button', id: 'explore-down', textContent: 'Next down', disabled: true});
        this.up = make(
            'button', {type: 'button', id: 'explore-up', textContent: 'Next up', disabled: true});
        this.down.addEventListener('click', () => this.step('nextDown'));
        this.up.addEventListener('click', () => this.step('nextUp'));
        this.follow = make('input', {type: 'checkbox', id: 'explore-follow', checked: true});
        this.dialogue = make('ol', {id: 'explore-dialogue', className: 'dialogue-values'});
        panel.append(
            form, make('p', {
                className: 'explore-hint',
                textContent: 'A decimal, inf or nan, a hexadecimal float (0x1.8p-3), an encoding ' +
                    '(0x and every hexadecimal digit, or 0b and every bit) or one operation: ' +
                    'A + B, A - B, A * B, A / B, sqrt(A), fma(A, B, C).',
            }),
            this.problem, this.bits, this.legend,
            make('div', {className: 'steps'}, this.down, this.up), this.facts,
            make('h3', {textContent: 'The dialogue\'s values'}),
            make('label', {className: 'follow'}, this.follow, ' Show each new value here'),
            this.dialogue);
    }

    // The panel is in sight (or not): a value of the dialogue that came meanwhile shows now.
    setVisible(visible) {
        this.visible = visible;
        if (visible && this.latest) this.showLatest();
    }

    // Explains `value` in `format`; resolves to explain's JSON of it (null when it could not).
    async explain(value, format) {
        this.value.value = value;
        this.format.value = format;
        const run = ++this.runs;
        let status;
        let stdout;
        let stderr;
        let json;
        try {
            ({status, stdout, stderr} =
                 await this.command(['explain', '--json', '--format', format, value]));
            json = stdout.trim() ? JSON.parse(stdout.trim().split('\n')[0]) : null;
        } catch (error) {
            if (run === this.runs) this.problem.textContent = `explain failed: ${error.message}`;
            return null;
        }
        if (run !== this.runs) return this.json;
        if (status !== 0 || !json || json.kind === 'error') {
            this.problem.textContent = stderr.trim() || `explain ended with exit status ${status}`;
            return null;
        }
        this.problem.textContent = '';
        this.json = json;
        this.shown = {value, format};
        this.render(json);
        return json;
    }

    // What the explorer shows, for whoever inspects the page.
    state() { return {value: this.shown.value, format: this.shown.format, json: this.json}; }

    // The value's own facts: a value's, or an operation's result.
    facts0() { return this.json?.kind === 'operation' ? this.json.result : this.json; }

    step(direction) {
        const neighbour = this.facts0()?.[direction];
        if (neighbour) this.explain(neighbour.encoding, this.shown.format);
    }

    flip(index) {
        const facts = this.facts0();
        const bits = this.json.format.bits;
        const flipped = BigInt(facts.encoding) ^ (1n << BigInt(bits - 1 - index));
        this.focusedBit = index;
        this.explain(encodingOf(flipped, bits), this.shown.format);
    }

    bitKey(event) {
        const buttons = [...this.bits.querySelectorAll('.bit')];
        const at = buttons.indexOf(document.activeElement);
        if (at < 0) return;
        const moves = {ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: buttons.length - 1};
        if (!(event.key in moves)) return;
        event.preventDefault();
        this.focusBit(Math.max(0, Math.min(buttons.length - 1, moves[event.key])), true);
    }

    focusBit(index, focus) {
        const buttons = [...this.bits.querySelectorAll('.bit')];
        buttons.forEach((button, i) => {
            button.tabIndex = i === index ? 0 : -1;
        });
        this.focusedBit = index;
        if (focus) buttons[index]?.focus();
    }

    render(json) {
        const facts = json.kind === 'operation' ? json.result : json;
        const {format} = json;
        const hadFocus = this.bits.contains(document.activeElement);

        // The bits, field by field, in groups of eight.
        const fields =
            kFields.flatMap((field) => [...(facts.bits[field] ?? '')].map((bit) => ({field, bit})));
        const bytes = [];
        fields.forEach(({field, bit}, index) => {
            if (index % 8 === 0) bytes.push(make('span', {className: 'byte'}));
            const button = make('button', {
                type: 'button',
                className: `bit ${field}`,
                textContent: bit,
                title: `bit ${index + 1} of ${fields.length}, ${kFieldNames[field]}: ${bit}`,
            });
            button.setAttribute('aria-label', button.title);
            button.addEventListener('click', () => this.flip(index));
            bytes[bytes.length - 1].append(button);
        });
        this.bits.replaceChildren(...bytes);
        this.legend.replaceChildren(
            ...kFields.filter((field) => facts.bits[field] !== null)
                .map(
                    (field) => make(
                        'span', {className: `bit-key ${field}`, textContent: kFieldNames[field]})));
        this.focusBit(Math.min(this.focusedBit, fields.length - 1), hadFocus);

        const rows = [];
        const row = (term, ...description) =>
            rows.push(make('dt', {textContent: term}), make('dd', {}, ...description));
        row('Format',
            `${format.name}: 1 sign bit, ${format.exponentBits} exponent bits, ` +
                `${format.fractionBits} fraction bits${
                    format.integerBit === 'stored' ? ', the integer bit stored' : ''}; ` +
                `bias ${format.bias}, precision ${format.precision} bits`);
        if (json.kind === 'operation') {
            row('Operation',
                `${json.operation} of ${
                    json.operands.length === 1 ? 'one operand' :
                                                 `${json.operands.length} operands`}`);
            json.operands.forEach((operand, i) => {
                row(`Operand ${i + 1}`, `${operand.input} → ${operand.encoding} = `,
                    decimalNode(operand.value));
            });
            row('Exact result',
                json.exact.class === 'finite' ? decimalNode(json.exact.value) : json.exact.class);
        }
        row('Class',
            facts.class +
                (facts.nan ? ` (${facts.nan.quiet ? 'quiet' : 'signalling'}, payload ${
                                 facts.nan.payload})` :
                             ''));
        row('Encoding', facts.encoding);
        row('Sign', `${facts.sign.bit}: ${facts.sign.negative ? 'negative' : 'positive'}`);
        row('Exponent field',
            `${facts.bits.exponent} = ${facts.exponent.field}; bias ${
                facts.exponent.bias}; unbiased ` +
                `${
                    facts.exponent.unbiased === null ? 'none (all ones)' :
                                                       facts.exponent.unbiased}`);
        row('Fraction field', decimalNode({
                decimal: `${facts.bits.fraction} = ${facts.fraction.integer}`,
                complete: true,
                significantDigits: null
            }));
        if (facts.significand)
            row('Significand', decimalNode({
                    decimal: `${facts.significand.binary} (binary)`,
                    complete: true,
                    significantDigits: null
                }));
        row('Stored value', decimalNode(facts.value));
        if (facts.hexadecimal) row('Hexadecimal', facts.hexadecimal);
        if (facts.shortest) row('Shortest decimal', facts.shortest);
        if (facts.interval) {
            // The decimals that round to this value: each end is in it or not (ties to even).
            for (const [label, end] of [
                     ['Interval, low end', facts.interval.low],
                     ['Interval, high end', facts.interval.high]]) {
                if (end.unbounded) {
                    row(label, 'none: every decimal beyond rounds here');
                } else {
                    row(label, decimalNode(end), end.included ? ' (in it)' : ' (not in it)');
                }
            }
        }
        const typed = json.kind === 'operation' ? null : json.typed;
        const error = json.kind === 'operation' ? json.error : typed?.error;
        if (typed?.value) row('Typed value', decimalNode(typed.value));
        if (error) {
            row('Error (stored − typed)', decimalNode(error.absolute));
            if (error.relative) row('Relative error', decimalNode(error.relative));
            row('Error in ulps', decimalNode(error.ulps));
        }
        if (json.kind === 'operation' || typed) {
            row('Exceptions',
                flagsText(json.kind === 'operation' ? json.exceptions : typed.exceptions));
        }
        if (facts.ulp) row('Ulp', `2^${facts.ulp.exponent} = `, decimalNode(facts.ulp.value));
        for (const [direction, label] of [['nextDown', 'Next down'], ['nextUp', 'Next up']]) {
            const neighbour = facts[direction];
            if (neighbour) {
                row(label, `${neighbour.encoding} = `,
                    neighbour.value ? decimalNode(neighbour.value) : neighbour.class);
            }
        }
        if (facts.x87) {
            row('x87',
                `as an operand: ${facts.x87.asOperand}` +
                    (facts.x87.sameValueAs ? `; the same value as ${facts.x87.sameValueAs}` : ''));
        }
        this.facts.replaceChildren(...rows);
        this.down.disabled = !facts.nextDown;
        this.up.disabled = !facts.nextUp;
    }

    // A value the dialogue reported ({ kind, echo, bits }): listed, and shown when the explorer
    // follows the dialogue.
    note(report) {
        const {format, encoding} = Explorer.valueOf(report);
        const item = make('li', {}, make('button', {
                              type: 'button',
                              className: 'dialogue-value',
                              textContent: `${report.echo.replace(/\s+/g, ' ').trim()}`,
                              title: `${format} ${encoding}`
                          }));
        item.firstChild.addEventListener('click', () => this.explain(encoding, format));
        this.dialogue.prepend(item);
        while (this.dialogue.children.length > kListed)
            this.dialogue.lastChild.remove();
        if (!this.follow.checked) return;
        this.latest = {encoding, format};
        if (this.visible) this.showLatest();
    }

    // A report's value as explain takes it: { format, encoding }.
    static valueOf(report) {
        return {
            format: kKindFormats[report.kind],
            encoding: encodingOf(BigInt(`0b${report.bits}`), report.bits.length),
        };
    }

    // Shows the latest value of the dialogue, once the explain before it has ended: a long run
    // shows its values as fast as explain follows, not one run of it per value.
    showLatest() {
        if (this.following) return;
        const {encoding, format} = this.latest;
        this.latest = null;
        this.following = this.explain(encoding, format).finally(() => {
            this.following = null;
            if (this.latest && this.visible) this.showLatest();
        });
    }

    // The dialogue starts again: its values go.
    clearDialogue() {
        this.dialogue.replaceChildren();
        this.latest = null;
    }
}
