// The view of the result file: only the lines in sight are drawn (at most once a frame, whatever
// the file's size), it follows the end of the file while it is scrolled to the end, and the
// meaning of a line shows below it when the pointer is on the line, when it is tapped or clicked,
// and when it is chosen with the arrow keys (the view takes the keyboard's focus).
import {explainLine, kindOfTypeLine} from './glossary.js';

const kOverscan = 8;  // lines drawn beyond each edge of the view

// Control characters of the file (the NUL characters of an answer with no value, for one) are
// shown as their pictures.
export function visible(text) {
    return text.replace(
        /[\x00-\x08\x0b-\x1f\x7f]/g,
        (c) => (c === '\x7f' ? '\u2421' : String.fromCharCode(0x2400 + c.charCodeAt(0))));
}

export class FileView {
    // `view`: the scrolling element; `meaning`: where a line's meaning goes; `hint`: its text when
    // no line is chosen; `action(line)`: what the chosen line offers ({ label, run }) or null.
    constructor({view, meaning, hint, action = () => null}) {
        this.view = view;
        this.action = action;
        this.meaning = meaning;
        this.hint = hint;
        this.decoder = new TextDecoder();
        this.text = null;
        this.kind = null;
        this.hovered = -1;
        this.selected = -1;
        this.following = true;
        this.frame = 0;
        this.drawnMeaning = null;

        this.lines = document.createElement('div');
        this.lines.className = 'file-lines';
        this.window = document.createElement('div');
        this.window.className = 'file-window';
        this.lines.append(this.window);
        view.append(this.lines);
        this.lineHeight = 18;

        view.addEventListener('scroll', () => {
            this.following = this.atEnd();
            this.schedule();
        });
        view.addEventListener('pointermove', (event) => this.point(this.lineAt(event)));
        view.addEventListener('pointerleave', () => this.point(-1));
        view.addEventListener('click', (event) => {
            const line = this.lineAt(event);
            if (line >= 0) this.select(line, false);
        });
        view.addEventListener('keydown', (event) => this.key(event));
        view.addEventListener('focus', () => {
            if (this.selected < 0 && this.text && this.text.lineCount > 0)
                this.select(this.firstInSight(), false);
        });
        this.showMeaning();
    }

    // A new file (or none) to show.
    show(text) {
        this.text = text;
        this.kind = null;
        this.hovered = -1;
        this.selected = -1;
        this.following = true;
        this.view.scrollTop = 0;
        this.changed();
    }

    // The file changed: it is drawn again in the next frame.
    changed() {
        if (this.kind === null && this.text && this.text.lineCount > 1)
            this.kind = kindOfTypeLine(this.text.line(1, this.decoder));
        this.schedule();
    }

    schedule() {
        if (this.frame) return;
        this.frame = requestAnimationFrame(() => {
            this.frame = 0;
            this.draw();
        });
    }

    atEnd() {
        const {scrollTop, clientHeight, scrollHeight} = this.view;
        return scrollTop + clientHeight >= scrollHeight - 2;
    }

    count() { return this.text ? this.text.lineCount : 0; }

    firstInSight() {
        return Math.min(this.count() - 1, Math.floor(this.view.scrollTop / this.lineHeight));
    }

    draw() {
        const count = this.count();
        const height = count * this.lineHeight;
        const width = this.text ? `calc(${this.text.widest}ch + 1.2rem)` : '100%';
        if (this.lines.style.height !== `${height}px`) this.lines.style.height = `${height}px`;
        if (this.lines.style.width !== width) this.lines.style.width = width;
        if (this.following) this.view.scrollTop = height;

        const first = Math.max(0, Math.floor(this.view.scrollTop / this.lineHeight) - kOverscan);
        const last = Math.min(
            count,
            Math.ceil((this.view.scrollTop + this.view.clientHeight) / this.lineHeight) +
                kOverscan);
        this.window.style.transform = `translateY(${first * this.lineHeight}px)`;
        const rows = this.window.children;
        for (let i = first; i < last; ++i) {
            const index = i - first;
            let row = rows[index];
            if (!row) {
                row = document.createElement('div');
                row.className = 'file-line';
                this.window.append(row);
            }
            const text = visible(this.text.line(i, this.decoder));
            if (row.dataset.line !== String(i) || row.textContent !== text) {
                row.dataset.line = String(i);
                row.textContent = text;
            }
            row.classList.toggle('hovered', i === this.hovered);
            row.classList.toggle('selected', i === this.selected);
        }
        while (rows.length > last - first)
            rows[rows.length - 1].remove();
        this.showMeaning();
    }

    lineAt(event) {
        const row = event.target.closest?.('.file-line');
        return row ? Number(row.dataset.line) : -1;
    }

    point(line) {
        if (line === this.hovered) return;
        this.hovered = line;
        this.showMeaning();
        this.schedule();
    }

    select(line, bringIntoSight) {
        const count = this.count();
        if (count === 0) return;
        this.selected = Math.max(0, Math.min(count - 1, line));
        if (bringIntoSight) {
            const top = this.selected * this.lineHeight;
            if (top < this.view.scrollTop) {
                this.view.scrollTop = top;
            } else if (top + this.lineHeight > this.view.scrollTop + this.view.clientHeight) {
                this.view.scrollTop = top + this.lineHeight - this.view.clientHeight;
            }
            this.following = this.atEnd();
        }
        this.showMeaning();
        this.schedule();
    }

    key(event) {
        const page = Math.max(1, Math.floor(this.view.clientHeight / this.lineHeight) - 1);
        const moves = {
            ArrowDown: 1,
            ArrowUp: -1,
            PageDown: page,
            PageUp: -page,
        };
        let line;
        if (event.key in moves) {
            line = (this.selected < 0 ? this.firstInSight() : this.selected) + moves[event.key];
        } else if (event.key === 'Home') {
            line = 0;
        } else if (event.key === 'End') {
            line = this.count() - 1;
        } else {
            return;
        }
        event.preventDefault();
        this.select(line, true);
    }

    showMeaning() {
        const line = this.hovered >= 0 ? this.hovered : this.selected;
        let text = this.hint;
        if (line >= 0 && line < this.count()) {
            const meaning = explainLine(this.text.line(line, this.decoder), this.kind);
            text = `Line ${line + 1}: ${meaning || 'no meaning of its own.'}`;
        }
        // The chosen line's action (the value of its report to the explorer), after its meaning.
        const action = line >= 0 && line === this.selected ? this.action(line) : null;
        const drawn = `${text}\n${action?.label ?? ''}`;
        if (drawn === this.drawnMeaning) return;
        this.drawnMeaning = drawn;
        this.meaning.replaceChildren(text);
        if (action) {
            const button = document.createElement('button');
            button.type = 'button';
            button.className = 'line-action';
            button.textContent = action.label;
            button.addEventListener('click', action.run);
            this.meaning.append(' ', button);
        }
    }
}
