// Suspends a running program inside one of its imports and resumes it later, so that a console
// read can wait for input without blocking the thread that runs the program. The page's module is
// transformed for this after linking (binaryen's Asyncify): an import that must wait asks the
// module to unwind its call stack into an area of its memory; the call that started the program
// then returns, and once the wait is over it is called again and the module rewinds its stack to
// the same import, which goes on from there.
//
//   const suspender = new Suspender(instance);
//   // in the import:
//   if (suspender.resuming) suspender.resumed();
//   if (mustWait) { suspender.suspend(promise); return 0; }  // the value goes nowhere
//   ...
//   const finished = await suspender.run(() => instance.exports._start());

const kUnwinding = 1;
const kRewinding = 2;

export class Suspender {
    constructor(instance) {
        this.exports = instance.exports;
        this.memory = this.exports.memory;
        this.area = this.exports.realbits_suspension_area.value;
        this.waitFor = null;
        this.cancelled = false;
    }

    // Whether the import is being called again to go on after a suspension.
    get resuming() { return this.exports.asyncify_get_state() === kRewinding; }

    // The import goes on after its suspension: the stack is whole again.
    resumed() { this.exports.asyncify_stop_rewind(); }

    // The import suspends the program until `promise` resolves; it returns at once after this.
    suspend(promise) {
        this.waitFor = promise;
        // Nothing is kept yet: what is kept starts right after the two addresses.
        new Uint32Array(this.memory.buffer, this.area, 1)[0] = this.area + 8;
        this.exports.asyncify_start_unwind(this.area);
    }

    // The program is not resumed again: a suspended run ends where it waits.
    cancel() { this.cancelled = true; }

    // Runs `entry` (the module's start) to its end, through every suspension; resolves to true,
    // or to false when the run was cancelled while it was suspended. What `entry` throws (the
    // program's exit among it) is thrown here.
    async run(entry) {
        for (;;) {
            entry();
            if (this.exports.asyncify_get_state() !== kUnwinding) return true;
            this.exports.asyncify_stop_unwind();
            await this.waitFor;
            this.waitFor = null;
            if (this.cancelled) return false;
            this.exports.asyncify_start_rewind(this.area);
        }
    }
}
