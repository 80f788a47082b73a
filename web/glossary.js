// What the program's Romanian texts mean, in English: the console's prompts and messages, and each
// kind of line of the result file. The page shows the texts as the program writes them and these
// meanings beside them; it never changes the texts.

const kKinds = {
    4: {format: 'binary32 (single precision)', exponentBits: 8, fractionBits: 23, bias: 127},
    8: {format: 'binary64 (double precision)', exponentBits: 11, fractionBits: 52, bias: 1023},
    16: {
        format: 'binary128 (quadruple precision)',
        exponentBits: 15,
        fractionBits: 112,
        bias: 16383
    },
};

// The console's texts, as the terminal shows them (without their leading blank), with their
// meaning.
export const kConsoleTexts = [
    {
        text: 'REAL(kind). Introdu "kind" (4;8;16):',
        meaning: 'Enter the kind: 4 for REAL(4), IEEE 754 binary32 (single precision); 8 for ' +
            'REAL(8), binary64 (double); 16 for REAL(16), binary128 (quadruple).',
    },
    {text: '"kind" invalid!', meaning: 'The kind typed is not 4, 8 or 16.'},
    {text: 'S-a luat kind =4.', meaning: 'Kind 4 was taken instead; the kind is not asked again.'},
    {
        text: 'Nume fisier de iesire = "C-kind.rez"',
        meaning: 'The name of the output file, the result file: the base name C, a hyphen, the ' +
            'kind and .rez, such as demo-8.rez.',
    },
    {
        text: 'Introdu C (<=8 char):',
        meaning: 'Enter C, the base name of the result file: at most 8 characters (more are cut ' +
            'off); an empty answer gives x.',
    },
    {text: 'xmax:', meaning: 'The largest finite value of the kind.'},
    {
        text: 'xmin: … (denormal)',
        meaning: 'The smallest positive normal value of the kind, then the smallest positive ' +
            'subnormal (denormal) value.',
    },
    {
        text: 'Introdu x:',
        meaning: 'Enter x, a value to show: a number such as 0.1, -2.5e-3 or 1e300, or ' +
            'Infinity or NaN.',
    },
    {
        text: 'x:',
        meaning: 'The value as stored in the kind, written back in decimal (rounded to the ' +
            'digits shown).',
    },
    {
        text: '0110…',
        meaning: 'The line of 0s and 1s under x: the stored bits as one binary number, leading ' +
            'zeros left out.',
    },
    {
        text: 'bx:',
        meaning: 'The stored bits in groups of eight (bytes): first the sign bit, then the ' +
            'exponent field, then the fraction field.',
    },
    {
        text: 'Valoare invalida!',
        meaning: 'Invalid value: the answer is not a number the kind can read. The value is ' +
            'asked again.',
    },
    {
        text: 'Alt "x" (Y,y,/char):',
        meaning: 'Another x? Y or y asks for the next value; any other answer ends the run.',
    },
    {
        text: 'realbits: error (200): program aborting due to control-C event',
        meaning: 'The run was stopped with Ctrl+C (or the Stop key). The result file keeps ' +
            'everything written before; the exit status is 0.',
    },
    {
        text: 'realbits: severe (24): end-of-file during read, unit -4, file CONIN$',
        meaning: 'The input ended (Ctrl+D, or the End input key) where the program needed an ' +
            'answer. Unit -4, CONIN$, is the console input; 24 is the exit status.',
    },
    {
        text: 'realbits: severe (59): list-directed I/O syntax error, unit -4, file CONIN$',
        meaning: 'An answer the program cannot read at all, such as a text value longer than ' +
            '2049 characters; 59 is the exit status.',
    },
    {
        text: 'realbits: severe (N): …, unit 1, file …',
        meaning: 'The result file (unit 1) could not be opened or written, for example a base ' +
            'name with a folder that does not exist (29, file not found); N is the exit status.',
    },
];

// The result file's labels and words.
export const kFileLabels = [
    {text: 'Reprezentarea numerelor reale', meaning: 'The representation of real numbers.'},
    {text: 'Tipul', meaning: 'The type: the kind chosen at the start.'},
    {text: 'xmax, xmin', meaning: 'The largest finite value; the smallest positive normal value.'},
    {text: 'denormal', meaning: 'Subnormal: a value below xmin, with fewer significant bits.'},
    {text: 'Emax, Emin', meaning: 'The largest and the smallest exponent E of a normal value.'},
    {text: 'bx', meaning: 'The representation in the format: the stored bits, in bytes.'},
    {text: 'S', meaning: 'The sign bit: 0 positive, 1 negative.'},
    {text: 'Exp', meaning: 'The exponent field (its bits).'},
    {text: 'T', meaning: 'The significand field: the fraction bits after the leading 1.'},
    {text: 'iT', meaning: 'T read as an integer (REAL(4) and REAL(8)).'},
    {text: 'xT', meaning: 'T as a real number (REAL(16): 112 bits do not fit an integer).'},
    {text: 'E_stocat', meaning: 'The stored exponent: the exponent field as an unsigned integer.'},
    {text: 'E', meaning: 'The exponent: E_stocat less the bias (127, 1023 or 16383).'},
    {text: 'Sig', meaning: 'The significand: 1.T in binary (0.T for a subnormal value).'},
    {text: 'Fr', meaning: 'The fraction of the model: x = Fr × 2^e with 0.5 ≤ |Fr| < 1.'},
    {text: 'Valoare invalida', meaning: 'Invalid value.'},
];

// The kind of the file, from its type line (the second line), or null.
export function kindOfTypeLine(text) {
    const match = /^ Tipul: REAL\((4|8|16)\)$/.exec(text);
    return match ? Number(match[1]) : null;
}

const kLines = [
    [/^ Reprezentarea numerelor reale$/, () => 'Title: the representation of real numbers.'],
    [
        /^ Tipul: REAL\((4|8|16)\)$/,
        ([, kind]) => `The type: REAL(${kind}), the kind chosen at the start: IEEE 754 ` +
            `${kKinds[kind].format}.`,
    ],
    [
        /^ xmax:/,
        () => 'xmax: the largest finite value of the kind, with four significant digits. ' +
            'Emax: the largest exponent E of a finite value.',
    ],
    [
        /^ xmin:/,
        () => 'xmin: the smallest positive normal value, then the smallest positive subnormal ' +
            '(denormal) value. Emin: the exponent E of the smallest normal values.',
    ],
    [/^ bx: reprezentarea in format$/, () => 'Legend: bx is the representation in the format.'],
    [/^ {2}S: bit de semn$/, () => 'Legend: S is the sign bit.'],
    [/^Exp: camp exponent$/, () => 'Legend: Exp is the exponent field.'],
    [/^ {2}T: camp semnificand$/, () => 'Legend: T is the significand (fraction) field.'],
    [/^iT = T ca intreg$/, () => 'Legend: iT is T read as an integer.'],
    [
        /^xT = T ca real \(pentru REAL\(16\)\)$/,
        () => 'Legend: xT is T as a real number (for REAL(16), whose 112 fraction bits do not ' +
            'fit a 64-bit integer).',
    ],
    [
        /^E_stocat {2}= exponentul cu deplasare; E = exponent;$/,
        () => 'Legend: E_stocat is the stored (biased) exponent; E is the exponent.',
    ],
    [/^Sig = semnificand;$/, () => 'Legend: Sig is the significand.'],
    [/^\(Fr = fractia in model\)$/, () => 'Legend: Fr is the fraction of the model.'],
    [/^-{63}$/, () => 'The end of the legend; the reports of the values follow.'],
    [/^-{50}$/, () => 'The end of this value\'s report.'],
    [
        /^ x = (.*): Valoare invalida!$/s,
        ([, text]) => `Invalid value: "${text}" is not a number the kind can read, so nothing ` +
            'is reported for it.',
    ],
    [
        /^x:/,
        () => 'x: the value as stored, in decimal, with as many digits as the kind holds ' +
            '(rounded).',
    ],
    [
        /^bx:/,
        () => 'bx: the stored bits in groups of eight (bytes): first the sign bit, then the ' +
            'exponent field, then the fraction field.',
    ],
    [/^ {3}[01]{8}( [01]{8})* ?$/, () => 'bx, continued: the last eight bytes of the value.'],
    [
        /^ {2}S:([01])$/,
        ([, bit]) => `S: the sign bit, ${bit}: ` +
            (bit === '0' ? 'a positive sign.' : 'a negative sign (also for -0).'),
    ],
    [
        /^Exp:([01]+)$/,
        ([, bits]) => `Exp: the exponent field, ${bits.length} bits; as an unsigned integer ` +
            `it is the stored exponent E_stocat = ${parseInt(bits, 2)}.`,
    ],
    [
        /^(?: {2})?T:[01]+ {2}\((\d+)-(\d+)\)$/,
        ([, first, last], kind) => `T: the fraction field, its bits ${first} to ${last}` +
            (kind ? ` of ${kKinds[kind].fractionBits}.` : '.'),
    ],
    [
        /^ {2}[01]+ {2}\((\d+)-(\d+)\)$/,
        ([, first, last]) => `T, continued: bits ${first} to ${last} of the fraction field.`,
    ],
    [
        /^iT: *(\d+)$/,
        ([, value], kind) => `iT: the fraction field T read as an unsigned integer, ${value}.` +
            (kind ? ` The significand is 1 + iT / 2^${kKinds[kind].fractionBits} for a normal ` +
                     'value.' :
                    ''),
    ],
    [
        /^ xT:/,
        () => 'xT: the fraction field T read as an unsigned integer, written as a REAL(16) ' +
            'value (112 bits do not fit a 64-bit integer).',
    ],
    [
        /^E_stocat = (\d+); {2}E =(-?\d+);$/,
        ([, stored, exponent], kind) => {
            const start = `E_stocat = ${stored}: the stored exponent. E = ${exponent}: the ` +
                'exponent';
            if (!kind) return `${start}.`;
            const {exponentBits, bias} = kKinds[kind];
            if (Number(stored) === 0) {
                return `${start}: the value is subnormal, so E is Emin, the exponent of the ` +
                    'smallest normal values.';
            }
            if (Number(stored) === 2 ** exponentBits - 1) {
                return `${start}: the exponent field is all ones, so the value is an infinity ` +
                    '(T = 0) or a NaN.';
            }
            return `${start}, E_stocat less the bias ${bias}.`;
        },
    ],
    [
        /^E_stocat = 0$/,
        () => 'E_stocat = 0 and a fraction field of zeros: the value is zero, +0 or -0 by its ' +
            'sign bit.',
    ],
    [
        /^Sig(?: =|:)/,
        () => 'Sig: the significand, 1.T in binary for a normal value (0.T for a subnormal ' +
            'one), here in decimal: x = ±Sig × 2^E.',
    ],
    [
        /^\(Fr =/,
        () => 'Fr: the fraction of the model: x = Fr × 2^e for a whole number e, with 0.5 ≤ ' +
            '|Fr| < 1 (1.0 has Fr = 0.5).',
    ],
    [/^ $/, () => 'A blank line between two reports.'],
];

// The meaning of one line of the result file (its text without the line end), or '' when the
// line has none of its own. `kind` (4, 8, 16 or null) adds the kind's numbers.
export function explainLine(text, kind = null) {
    for (const [pattern, meaning] of kLines) {
        const match = pattern.exec(text);
        if (match) return meaning(match, kind);
    }
    return '';
}
