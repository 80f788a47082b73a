// The page's console input without a browser: the line editing (what a key echoes and what the
// program receives) and the hand-over of the input through the shared buffer, read by read.
//
//   node tests/web/console_input_test.mjs
import assert from 'node:assert/strict';
import {dirname, join, resolve} from 'node:path';
import {describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';
import {Worker} from 'node:worker_threads';

const web = join(resolve(dirname(fileURLToPath(import.meta.url)), '../..'), 'web');
const {LineEditor} = await import(join(web, 'line_editor.js'));
const {Channel, Delivery, Feeder, makeChannelBuffer} = await import(join(web, 'channel.js'));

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

// One program read of `size` bytes through the buffer, with the page answering it the way it
// does when the worker asks (here on the same thread, so the answer is there before the wait).
function read(channel, feeder, size) {
    const {kind, bytes: data} = channel.receive(size, (wanted) => feeder.requested(wanted));
    return [kind, [...data]];
}

describe('the input through the shared buffer', () => {
    const cases = [
        {
            what: 'a line typed ahead waits for the read',
            typed: (f) => f.pushBytes(new Uint8Array(bytes('8\n'))),
            sizes: [100],
            reads: [[Delivery.bytes, bytes('8\n')]]
        },
        {
            what: 'a line longer than the read comes in pieces',
            typed: (f) => f.pushBytes(new Uint8Array(bytes('12345\n'))),
            sizes: [2, 2, 100],
            reads: [
                [Delivery.bytes, bytes('12')], [Delivery.bytes, bytes('34')],
                [Delivery.bytes, bytes('5\n')]
            ]
        },
        {
            what: 'each line is a read of its own',
            typed: (f) => {
                f.pushBytes(new Uint8Array(bytes('a\n')));
                f.pushBytes(new Uint8Array(bytes('b\n')));
            },
            sizes: [100, 100],
            reads: [[Delivery.bytes, bytes('a\n')], [Delivery.bytes, bytes('b\n')]]
        },
        {
            what: 'the end of input is a read of no bytes, and input may follow it',
            typed: (f) => {
                f.pushEnd();
                f.pushBytes(new Uint8Array(bytes('y\n')));
            },
            sizes: [100, 100],
            reads: [[Delivery.end, []], [Delivery.bytes, bytes('y\n')]]
        },
        {
            what: 'the stop event drops what was typed ahead',
            typed: (f) => {
                f.pushBytes(new Uint8Array(bytes('1\n')));
                f.interrupt();
            },
            sizes: [100],
            reads: [[Delivery.interrupt, []]]
        },
    ];
    for (const {what, typed, sizes, reads} of cases) {
        test(what, () => {
            const buffer = makeChannelBuffer(64);
            const channel = new Channel(buffer);
            const feeder = new Feeder(buffer);
            typed(feeder);
            assert.deepEqual(sizes.map((size) => read(channel, feeder, size)), reads);
        });
    }

    test('a line longer than the buffer comes in pieces of the buffer', () => {
        const buffer = makeChannelBuffer(16);
        const channel = new Channel(buffer);
        const feeder = new Feeder(buffer);
        const line = 'x'.repeat(40) + '\n';
        feeder.pushBytes(new TextEncoder().encode(line));
        const pieces =
            [read(channel, feeder, 1000), read(channel, feeder, 1000), read(channel, feeder, 1000)];
        assert.deepEqual(pieces.map(([, data]) => data.length), [16, 16, 9]);
        assert.equal(pieces.map(([, data]) => String.fromCharCode(...data)).join(''), line);
    });

    test(
        'a reader on another thread sleeps until the line is typed', {timeout: 10000}, async () => {
            const buffer = makeChannelBuffer(64);
            const feeder = new Feeder(buffer);
            const reader = new Worker(
                `
      const { parentPort, workerData } = require('node:worker_threads');
      import(workerData.channel).then(({ Channel }) => {
        const channel = new Channel(workerData.buffer);
        for (let i = 0; i < 2; ++i) {
          const ask = (size) => parentPort.postMessage({ asked: size });
          const { kind, bytes } = channel.receive(100, ask);
          parentPort.postMessage({ kind, bytes: [...bytes] });
        }
      });`,
                {eval: true, workerData: {buffer, channel: join(web, 'channel.js')}});
            const received = [];
            const done = new Promise((finish, fail) => {
                reader.on('error', fail);
                reader.on('message', (message) => {
                    if (message.asked === undefined) {
                        received.push([message.kind, message.bytes]);
                        if (received.length === 2) finish();
                        return;
                    }
                    feeder.requested(message.asked);
                    // The reader waits; the line comes a moment later, the end of input after it.
                    setTimeout(
                        () =>
                            (received.length === 0 ?
                                 feeder.pushBytes(new Uint8Array(bytes('16\n'))) :
                                 feeder.pushEnd()),
                        30);
                });
            });
            await done;
            await reader.terminate();
            assert.deepEqual(received, [[Delivery.bytes, bytes('16\n')], [Delivery.end, []]]);
        });
});
