// Runs a WASI module under node as a program of this machine: node tests/wasi/run.mjs MODULE
// ARGS... The module gets the standard input, output and error output of this process, its
// arguments, and the current directory, pre-opened under its own name and named in PWD; its exit
// status is this process's.
import {readFile} from 'node:fs/promises';

// node:wasi announces itself as experimental on the error output, which belongs to the program.
process.removeAllListeners('warning');
const {WASI} = await import('node:wasi');

const [modulePath, ...args] = process.argv.slice(2);
if (!modulePath) {
    process.stderr.write('usage: node tests/wasi/run.mjs MODULE [ARGUMENT...]\n');
    process.exit(126);
}
const wasi = new WASI({
    version: 'preview1',
    args: [modulePath, ...args],
    env: {PWD: process.cwd()},
    preopens: {[process.cwd()]: process.cwd()},
    returnOnExit: true,
});
const module = await WebAssembly.compile(await readFile(modulePath));
// node 18 (Debian 12's) has no getImportObject; its wasiImport is the same preview 1 interface.
const imports = wasi.getImportObject?.() ?? {wasi_snapshot_preview1: wasi.wasiImport};
const instance = await WebAssembly.instantiate(module, imports);
process.exitCode = wasi.start(instance);
