// What a terminal keeps of a long write: its scrollback and its screen hold `rows` rows, and every
// line takes one row at least, so the lines before the last `rows` would only pass through it (the
// echo of a long paste, for one). They are left out, and the rest starts on a line of its own, as
// it would have.
export function keptOf(text, rows) {
    let at = text.length;
    for (let lines = 0; lines < rows; ++lines) {
        if (at === 0) return text;
        at = text.lastIndexOf('\n', at - 1);
        if (at < 0) return text;
    }
    return `\n${text.slice(at + 1)}`;
}
