// Makes the program's module as the page runs it: made able to suspend in a console read
// (binaryen's Asyncify, for the import wasi_snapshot_preview1.fd_read) and optimized for size,
// without its function names (the page shows none, and they would make up a seventh of the
// module). A function called only once stays a function of its own rather than going into its
// caller, so that no function grows to most of the program: a browser that optimizes such a
// function for a long run takes tens of MB and a quarter of a second for it.
//
//   node web/page_module.mjs WASM_DIS WASM_OPT MODULE OUTPUT
//
// Only the functions that may call fd_read are made able to suspend: those that call it, those
// that call one of them, and so on, where an indirect call of a signature counts as a call of
// every function of that signature in the table. (Asyncify's own analysis takes every indirect
// call for one that may suspend, which would transform nearly the whole program: a larger module,
// slower.) The functions are found in the module's text as wasm-dis writes it.
import {execFileSync} from 'node:child_process';
import {rmSync} from 'node:fs';
import {resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

// The names of the functions of the module's text `text` that may call fd_read.
export function suspendable(text) {
    // Signatures as wasm-dis names the types: $i32_i32_=>_none and so on.
    const signature = (params, results) => `${params.length ? params.join('_') : 'none'}_=>_${
        results.length ? results.join('_') : 'none'}`;
    const valueTypes =
        (header, kind) => [...header.matchAll(
                               new RegExp(`\\(${kind}(?: \\$\\S+)? ((?:[a-z0-9]+ ?)+)\\)`, 'g'))]
                              .flatMap((match) => match[1].trim().split(' '));

    const reader = /^ \(import "wasi_snapshot_preview1" "fd_read" \(func (\$\S+)/m.exec(text);
    if (!reader) throw new Error('the module does not import fd_read');

    const functions = new Map();  // name -> { signature, calls, indirect (signatures) }
    let current = null;
    for (const line of text.split('\n')) {
        const header = /^ \(func (\$\S+)(.*)$/.exec(line);
        if (header) {
            current = {
                signature:
                    signature(valueTypes(header[2], 'param'), valueTypes(header[2], 'result')),
                calls: new Set(),
                indirect: new Set(),
            };
            functions.set(header[1], current);
            continue;
        }
        if (!current) continue;
        if (/^ \(/.test(line)) {
            current = null;  // past the functions: the table, the exports, the data
            continue;
        }
        for (const call of line.matchAll(/\(call (\$[^\s)]+)/g))
            current.calls.add(call[1]);
        for (const call of line.matchAll(/\(call_indirect (?:\$\S+ )?\(type \$(\S+?)\)/g))
            current.indirect.add(call[1]);
    }

    // The table's functions by signature: what an indirect call of that signature may reach.
    const tabled = new Map();
    for (const match of text.matchAll(/^ \(elem [^$\n]*((?:\$\S+ ?)+)\)$/gm)) {
        for (const name of match[1].trim().split(' ')) {
            const found = functions.get(name);
            if (!found) continue;
            if (!tabled.has(found.signature)) tabled.set(found.signature, new Set());
            tabled.get(found.signature).add(name);
        }
    }

    const reaching = new Set([reader[1]]);
    for (let grew = true; grew;) {
        grew = false;
        for (const [name, found] of functions) {
            if (reaching.has(name)) continue;
            const reaches = [...found.calls].some((callee) => reaching.has(callee)) ||
                [...found.indirect].some(
                    (type) => [...(tabled.get(type) ?? [])].some((callee) => reaching.has(callee)));
            if (reaches) {
                reaching.add(name);
                grew = true;
            }
        }
    }
    reaching.delete(reader[1]);
    if (reaching.size === 0) throw new Error('no function of the module calls fd_read');
    return [...reaching].map((name) => name.slice(1));
}

function main([wasmDis, wasmOpt, module, output]) {
    if (!output) throw new Error('usage: node web/page_module.mjs WASM_DIS WASM_OPT MODULE OUTPUT');
    // Without names, the functions go by their numbers, in the module's text as in the list.
    const unnamed = `${output}.unnamed`;
    try {
        execFileSync(wasmOpt, [module, '--strip-debug', '-o', unnamed]);
        const text = execFileSync(wasmDis, [unnamed], {maxBuffer: 1 << 30, encoding: 'utf8'});
        execFileSync(wasmOpt, [
            unnamed, '--asyncify', '--pass-arg=asyncify-imports@wasi_snapshot_preview1.fd_read',
            `--pass-arg=asyncify-onlylist@${suspendable(text).join(',')}`,
            '--one-caller-inline-max-function-size=0', '-Oz', '-o', output
        ]);
    } finally {
        rmSync(unnamed, {force: true});
    }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    try {
        main(process.argv.slice(2));
    } catch (error) {
        process.stderr.write(`page_module.mjs: ${error.message}\n`);
        process.exit(1);
    }
}
