// The page's console input without a browser: the line editing (what a key echoes and what the
// program receives) and the input's way to the program, read by read; and what the terminal is
// given of a long write.
//
//   node tests/web/console_input_test.mjs
import assert from 'node:assert/strict';
import {dirname, join, resolve} from 'node:path';
import {describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';

const web = join(resolve(dirname(fileURLToPath(import.meta.url)), '../..'), 'web');
const {LineEditor} = await import(join(web, 'line_editor.js'));
const {Delivery, InputQueue} = await import(join(web, 'input_queue.js'));
const {keptOf} = await import(join(web, 'terminal_text.js'));

const bytes = (...values) => [...new TextEncoder().encode(values.join(''))];

// Feeds the keys to an editor; returns what it echoed and what it handed on, in order.
function edit(keys) {
    let echoed = '';
    const events = [];
    const editor = new LineEditor({
        echo: (text) => {
            echoed += text;
        },
        send: (data) => events.push(['bytes', [...data]]),
        end: () => events.push(['end']),
        interrupt: () => events.push(['interrupt']),
    });
    for (const key of keys)
        editor.input(key);
    return {echoed, events};
}

describe('line editing', () => {
    const cases = [
        {
            what: 'Enter hands the line with its line feed',
            keys: ['1', '.', '5', '\r'],
            echoed: '1.5\n',
            events: [['bytes', bytes('1.5\n')]]
        },
        {
            what: 'an empty line is a line feed alone',
            keys: ['\r'],
            echoed: '\n',
            events: [['bytes', bytes('\n')]]
        },
        {
            what: 'Backspace erases the last character',
            keys: ['a', 'b', '\x7f', 'c', '\r'],
            echoed: 'ab\b \bc\n',
            events: [['bytes', bytes('ac\n')]]
        },
        {
            what: 'Backspace on an empty line does nothing',
            keys: ['\x7f', '\b', 'y', '\r'],
            echoed: 'y\n',
            events: [['bytes', bytes('y\n')]]
        },
        {
            what: 'Backspace erases a whole UTF-8 character',
            keys: ['ă', 'ș', '\x7f', '\r'],
            echoed: 'ăș\b \b\n',
            events: [['bytes', bytes('ă\n')]]
        },
        {
            what: 'a wide character takes two columns to erase',
            keys: ['数', '\x7f', '\r'],
            echoed: '数\b\b  \b\b\n',
            events: [['bytes', bytes('\n')]]
        },
        {
            what: 'Ctrl+U erases the whole line',
            keys: ['a', 'b', '\x15', 'c', '\r'],
            echoed: 'ab\b \b\b \bc\n',
            events: [['bytes', bytes('c\n')]]
        },
        {
            what: 'a paste of several lines hands each line',
            keys: ['8\rdemo\r0.1'],
            echoed: '8\ndemo\n0.1',
            events: [['bytes', bytes('8\n')], ['bytes', bytes('demo\n')]]
        },
        {
            what: 'a paste edits as its keys typed one by one would',
            keys: ['ab\x7fc\x01\x85d\r x\x15y\r'],
            echoed: 'ab\b \bcd\n x\b \b\b \by\n',
            events: [['bytes', bytes('acd\n')], ['bytes', bytes('y\n')]]
        },
        {
            what: 'a paste hands its lines and events in their order, in UTF-8',
            keys: ['1\rș\r2\x033\ră\x04\x04'],
            echoed: '1\nș\n2^C\n3\nă',
            events: [
                ['bytes', bytes('1\n')], ['bytes', bytes('ș\n')], ['interrupt'],
                ['bytes', bytes('3\n')], ['bytes', bytes('ă')], ['end']
            ]
        },
        {
            what: 'Backspace in a paste erases a character beyond 16 bits whole',
            keys: ['a\u{1F600}\x7f\r'],
            echoed: 'a\u{1F600}\b\b  \b\b\n',
            events: [['bytes', bytes('a\n')]]
        },
        {
            what: 'Ctrl+C drops the line and is the stop event',
            keys: ['1', '2', '\x03'],
            echoed: '12^C\n',
            events: [['interrupt']]
        },
        {
            what: 'Ctrl+D on an empty line is the end of input',
            keys: ['\x04'],
            echoed: '',
            events: [['end']]
        },
        {
            what: 'Ctrl+D after some characters hands them without a line end',
            keys: ['4', '\x04', '\r'],
            echoed: '4\n',
            events: [['bytes', bytes('4')], ['bytes', bytes('\n')]]
        },
        {
            what: 'Ctrl+Z on an empty line is the record of byte 26',
            keys: ['\x1a'],
            echoed: '^Z\n',
            events: [['bytes', [26, 10]]]
        },
        {
            what: 'Ctrl+Z after some characters does nothing',
            keys: ['4', '\x1a', '\r'],
            echoed: '4\n',
            events: [['bytes', bytes('4\n')]]
        },
        {
            what: 'cursor keys and other control characters are not typed',
            keys: ['1', '\x1b[D', '\x01', '\x1b', '2', '\r'],
            echoed: '12\n',
            events: [['bytes', bytes('12\n')]]
        },
        {
            what: 'a tab stays in the line, shown as a blank',
            keys: ['1', '\t', '2', '\x7f', '\x7f', '\r'],
            echoed: '1 2\b \b\b \b\n',
            events: [['bytes', bytes('1\n')]]
        },
    ];
    for (const {what, keys, echoed, events} of cases) {
        test(what, () => {
            assert.deepEqual(edit(keys), {echoed, events});
        });
    }
});


test('the echo of a paste goes to the terminal in one piece', () => {
    const pieces = [];
    const editor = new LineEditor({
        echo: (text) => pieces.push(text),
        send: () => {},
        end: () => {},
        interrupt: () => {},
    });
    editor.input('8\rdemo\r0.1\ry\r');
    editor.input('n');
    assert.deepEqual(pieces, ['8\ndemo\n0.1\ny\n', 'n']);
});

// One program read of `size` bytes: the piece it gets, as [kind, bytes], or null when there is
// none yet.
function read(input, size) {
    const piece = input.take(size);
    return piece && [piece.kind, [...piece.bytes]];
}

describe('the input on its way to the program', () => {
    const cases = [
        {
            what: 'a line typed ahead waits for the read',
            typed: (input) => input.pushBytes(new Uint8Array(bytes('8\n'))),
            sizes: [100, 100],
            reads: [[Delivery.bytes, bytes('8\n')], null]
        },
        {
            what: 'a line longer than the read comes in pieces',
            typed: (input) => input.pushBytes(new Uint8Array(bytes('12345\n'))),
            sizes: [2, 2, 100],
            reads: [
                [Delivery.bytes, bytes('12')], [Delivery.bytes, bytes('34')],
                [Delivery.bytes, bytes('5\n')]
            ]
        },
        {
            what: 'each line is a read of its own',
            typed: (input) => {
                input.pushBytes(new Uint8Array(bytes('a\n')));
                input.pushBytes(new Uint8Array(bytes('b\n')));
            },
            sizes: [100, 100],
            reads: [[Delivery.bytes, bytes('a\n')], [Delivery.bytes, bytes('b\n')]]
        },
        {
            what: 'the end of input is a read of no bytes, and input may follow it',
            typed: (input) => {
                input.pushEnd();
                input.pushBytes(new Uint8Array(bytes('y\n')));
            },
            sizes: [100, 100, 100],
            reads: [[Delivery.end, []], [Delivery.bytes, bytes('y\n')], null]
        },
        {
            what: 'the stop event drops what was typed ahead',
            typed: (input) => {
                input.pushBytes(new Uint8Array(bytes('1\n')));
                input.interrupt();
            },
            sizes: [100, 100],
            reads: [[Delivery.interrupt, []], null]
        },
        {
            what: 'input that has ended for good gives the end of input at every read after it',
            typed: (input) => {
                input.pushBytes(new Uint8Array(bytes('8\nx\n')));
                input.close();
            },
            sizes: [3, 100, 100, 100],
            reads: [
                [Delivery.bytes, bytes('8\nx')], [Delivery.bytes, bytes('\n')], [Delivery.end, []],
                [Delivery.end, []]
            ]
        },
    ];
    for (const {what, typed, sizes, reads} of cases) {
        test(what, () => {
            const input = new InputQueue();
            typed(input);
            assert.deepEqual(sizes.map((size) => read(input, size)), reads);
        });
    }

    test('a read that finds nothing waits for the next piece, and only for it', async () => {
        const input = new InputQueue();
        let arrived = false;
        const waited = input.arrival().then(() => {
            arrived = true;
        });
        await new Promise((done) => setTimeout(done, 20));
        assert.equal(arrived, false);
        input.pushBytes(new Uint8Array(bytes('16\n')));
        await waited;
        assert.deepEqual(read(input, 100), [Delivery.bytes, bytes('16\n')]);
        assert.equal(input.received, 1);
    });
});

// A terminal of `rows` rows, each line one row: its lines (the last is the cursor's) after `text`.
function shown(rows, lines, text) {
    const after = [...lines];
    for (const character of text) {
        if (character === '\n') {
            after.push('');
        } else {
            after[after.length - 1] += character;
        }
    }
    return after.slice(-rows);
}

describe('the terminal given a long write', () => {
    const many = Array.from({length: 30}, (_, i) => `line ${i}\n`).join('');
    for (const {what, rows, before, text} of [
             {what: 'fewer lines than rows', rows: 5, before: ['a', 'b'], text: 'c\nd'},
             {what: 'as many line ends as rows', rows: 4, before: ['a'], text: '1\n2\n3\n4\n'},
             {what: 'many more, the cursor at a line start', rows: 6, before: ['', ''], text: many},
             {what: 'many more, the cursor after a prompt', rows: 6, before: ['Tip: '], text: many},
             {what: 'the last line without its end', rows: 3, before: ['x'], text: `${many}end`},
             {what: 'a write of line ends only', rows: 3, before: ['x'], text: '\n\n\n\n\n'},
             {what: 'a write that starts with a line end', rows: 2, before: ['x'], text: '\na\nb'},
             {what: 'an empty write', rows: 2, before: ['x'], text: ''},
         ]) {
        test(what, () => {
            const kept = keptOf(text, rows);
            assert.deepEqual(shown(rows, before, kept), shown(rows, before, text));
            // What is left out is the lines that pass through: at most rows + 1 line ends stay.
            assert.ok(kept.split('\n').length <= rows + 2, JSON.stringify(kept));
        });
    }
});
