// The page's handling of the result file without a browser: its copy of the file as the run
// changes it (lines, a cut, line ends), the English meaning of every kind of line, and the values
// of the reports read from it for the explorer. The recorded runs' result files serve as the
// files: every line of them that is not empty has a meaning.
//
//   node tests/web/file_text_test.mjs
import assert from 'node:assert/strict';
import {readdirSync, readFileSync} from 'node:fs';
import {dirname, join, resolve} from 'node:path';
import {describe, test} from 'node:test';
import {fileURLToPath, pathToFileURL} from 'node:url';

const repository = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const web = join(repository, 'web');
const {ResultText} = await import(pathToFileURL(join(web, 'result_text.js')));
const {explainLine} = await import(pathToFileURL(join(web, 'glossary.js')));
const {ReportScanner, encodingOf} = await import(pathToFileURL(join(web, 'explorer.js')));

const decoder = new TextDecoder();
const bytes = (text) => new TextEncoder().encode(text);
const linesOf = (text) => Array.from({length: text.lineCount}, (_, i) => text.line(i, decoder));

function recordedFile(name) {
    const folder = join(repository, 'tests/golden', name);
    return readFileSync(join(folder, readdirSync(folder).find((file) => file.endsWith('.rez'))));
}

describe('the page\'s copy of the result file', () => {
    const cases = [
        {
            what: 'lines end at CR LF; a last line without its end counts',
            changes: [[0, 'a\r\nbc\r\nd']],
            lines: ['a', 'bc', 'd'],
        },
        {
            what: 'a line that comes in pieces is one line',
            changes: [[0, ' Tip'], [4, 'ul: REAL(8)\r'], [15, '\n']],
            lines: [' Tipul: REAL(8)'],
        },
        {
            what: 'a CR elsewhere in a line stays',
            changes: [[0, 'x\ry\r\n\r\n']],
            lines: ['x\ry', ''],
        },
        {
            what: 'a cut into a line opens it again',
            changes: [[0, 'one\r\ntwo\r\nthree\r\n'], [7, 'X\r\n']],
            lines: ['one', 'twX'],
        },
        {
            what: 'a cut to nothing leaves no line',
            changes: [[0, 'one\r\n'], [0, '']],
            lines: [],
        },
    ];
    for (const {what, changes, lines} of cases) {
        test(what, () => {
            const text = new ResultText('t-8.rez');
            for (const [from, added] of changes)
                text.apply(from, bytes(added));
            assert.deepEqual(linesOf(text), lines);
        });
    }

    test('a file sent a byte at a time is the file, its lines and its widest line', () => {
        const recorded = recordedFile('kind16');
        const text = new ResultText('q16-16.rez');
        for (let at = 0; at < recorded.length; ++at)
            text.apply(at, recorded.subarray(at, at + 1));
        assert.deepEqual(Buffer.from(text.bytes), recorded);
        const expected = recorded.toString('latin1').split('\r\n');
        expected.pop();  // the file ends with its line end
        assert.deepEqual(linesOf(text), expected);
        assert.equal(text.widest, Math.max(...expected.map((line) => line.length)) + 1);
    });
});

describe('the meaning of a result file\'s lines', () => {
    for (const name of ['kind4', 'kind8', 'kind16', 'invalid-kind']) {
        test(`every line of the recorded ${name} file has a meaning`, () => {
            const lines = recordedFile(name).toString('latin1').split('\r\n');
            const kind = Number(/REAL\((\d+)\)/.exec(lines[1])[1]);
            const without = lines.filter((line) => line !== '' && explainLine(line, kind) === '');
            assert.deepEqual(without, []);
        });
    }

    const meanings = [
        [' Tipul: REAL(16)', null, /REAL\(16\).*binary128/],
        ['  S:1', 8, /sign bit, 1: a negative sign/],
        ['Exp:01111111011', 8, /11 bits; .* E_stocat = 1019\./],
        ['T:10011001100110011001100110011001  (1-32)', 8, /bits 1 to 32 of 52\./],
        ['  10011001100110011010  (33-52)', 8, /continued: bits 33 to 52/],
        ['E_stocat = 1019;  E =-4;', 8, /E = -4: .* less the bias 1023\./],
        ['E_stocat = 0;  E =-126;', 4, /subnormal, so E is Emin/],
        ['E_stocat = 255;  E =128;', 4, /all ones, so the value is an infinity/],
        ['E_stocat = 0', 4, /the value is zero/],
        ['Sig:  1.925929944387235853055977942584927E-34;', 16, /^Sig: the significand/],
        [' x = abc: Valoare invalida!', 4, /"abc" is not a number/],
        ['-'.repeat(50), 8, /end of this value's report/],
        ['-'.repeat(63), 8, /end of the legend/],
        ['a line of no kind', 8, /^$/],
    ];
    for (const [line, kind, meaning] of meanings) {
        test(`"${line.slice(0, 24)}"`, () => assert.match(explainLine(line, kind), meaning));
    }
});

describe('the values the reports give the explorer', () => {
    test('each report of the recorded runs, with its echo, its line and all its bits, once', () => {
        for (const name of ['kind4', 'kind8', 'kind16']) {
            const recorded = recordedFile(name);
            const lines = recorded.toString('latin1').split('\r\n');
            const expected = [];
            lines.forEach((line, i) => {
                if (!line.startsWith('bx:')) return;
                const bits =
                    (line.slice(3) + (name === 'kind16' ? lines[i + 1] : '')).replace(/ /g, '');
                const kind = Number(/REAL\((\d+)\)/.exec(lines[1])[1]);
                expected.push({kind, echo: lines[i - 1], bits, line: i - 1});
            });
            // The file comes in two pieces, the second starting inside a report.
            const text = new ResultText(name);
            const scanner = new ReportScanner();
            const half = Math.floor(recorded.length / 2);
            text.apply(0, recorded.subarray(0, half));
            const found = scanner.scan(text, decoder);
            text.apply(half, recorded.subarray(half));
            found.push(...scanner.scan(text, decoder));
            const values = found.map((report) => ReportScanner.value(text, report, decoder));
            assert.deepEqual(values, expected, name);
        }
    });

    test('a "bx:" line is a report only with every bit of its kind and nothing else', () => {
        const lines = [
            ' Reprezentarea numerelor reale', ' Tipul: REAL(4)', 'x:   1.0',
            'bx:00111111 10000000 00000000 00000000 ', 'x:   2.0',
            'bx:0011111 10000000 00000000 00000000 ',  // 31 bits
            'x:   3.0', 'bx:00111111 1000000a 00000000 00000000 ',
            'bx:00111111\t10000000 00000000 00000000 ',  // a tab is not a blank
            'bx:00111111 10000000 00000000 00000000 1',  // 33 bits
            'x:   4.0', 'bx:01000000 10000000 00000000 00000000', 'bx:'
        ];
        const text = new ResultText('t-4.rez');
        text.apply(0, bytes(lines.map((line) => `${line}\r\n`).join('')));
        const values = new ReportScanner()
                           .scan(text, decoder)
                           .map((report) => ReportScanner.value(text, report, decoder));
        assert.deepEqual(values, [
            {kind: 4, echo: 'x:   1.0', bits: '00111111100000000000000000000000', line: 2},
            {kind: 4, echo: 'x:   4.0', bits: '01000000100000000000000000000000', line: 10},
        ]);
    });

    test('an encoding is written with every hexadecimal digit of the format', () => {
        assert.equal(encodingOf(0x3c00n, 16), '0x3C00');
        assert.equal(encodingOf(1n, 80), '0x00000000000000000001');
        assert.equal(encodingOf((1n << 128n) - 1n, 128), `0x${'F'.repeat(32)}`);
    });
});
