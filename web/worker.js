// The thread that runs the program for the page (program_host.js): the page's messages start runs
// and hand them their input; what the runs do goes back as messages.
import * as shim from '@bjorn3/browser_wasi_shim';

import {serveRuns} from './program_host.js';

const serve = serveRuns(shim, (message, transfer) => self.postMessage(message, transfer));
self.onmessage = (event) => serve(event.data);
