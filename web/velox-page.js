// The browser host's page side: loads and starts the WebAssembly program, puts its pictures
// on the canvas, sends it the keys and plays its music through Web Audio, and says in words
// what went wrong where the picture would be. Everything it loads comes from this folder.
'use strict';

const kAspectWidth = 4;
const kAspectHeight = 3;
const kAudioLead_s = 0.12;   // the mix is rendered this far ahead of what plays
const kAudioPump_ms = 20;
const kRecordsKept = 20000;  // of the probe's events and the output's levels, the latest
const kProgramFile = 'velox-program.wasm';
const kWorkletFile = 'velox-audio-worklet.js';
const kServeCommand = 'python3 -m http.server 8000';
const kProbe = {
  FrameLoopStart: 0, PassStart: 1, PassEnd: 2, FadePassEnd: 3, KeyTaken: 4, KeyWaitBegins: 5,
  TextWaitBegins: 6,
};

// KeyboardEvent.code (the key's position, whatever the layout) as the make code of PC scan
// code set 1; grey keys are sent with an E0 prefix.
const kScanCodes = {
  Escape: 0x01, Digit1: 0x02, Digit2: 0x03, Digit3: 0x04, Digit4: 0x05, Digit5: 0x06,
  Digit6: 0x07, Digit7: 0x08, Digit8: 0x09, Digit9: 0x0A, Digit0: 0x0B, Minus: 0x0C,
  Equal: 0x0D, Backspace: 0x0E, Tab: 0x0F, KeyQ: 0x10, KeyW: 0x11, KeyE: 0x12, KeyR: 0x13,
  KeyT: 0x14, KeyY: 0x15, KeyU: 0x16, KeyI: 0x17, KeyO: 0x18, KeyP: 0x19, BracketLeft: 0x1A,
  BracketRight: 0x1B, Enter: 0x1C, ControlLeft: 0x1D, KeyA: 0x1E, KeyS: 0x1F, KeyD: 0x20,
  KeyF: 0x21, KeyG: 0x22, KeyH: 0x23, KeyJ: 0x24, KeyK: 0x25, KeyL: 0x26, Semicolon: 0x27,
  Quote: 0x28, Backquote: 0x29, ShiftLeft: 0x2A, Backslash: 0x2B, KeyZ: 0x2C, KeyX: 0x2D,
  KeyC: 0x2E, KeyV: 0x2F, KeyB: 0x30, KeyN: 0x31, KeyM: 0x32, Comma: 0x33, Period: 0x34,
  Slash: 0x35, ShiftRight: 0x36, NumpadMultiply: 0x37, AltLeft: 0x38, Space: 0x39,
  CapsLock: 0x3A, F1: 0x3B, F2: 0x3C, F3: 0x3D, F4: 0x3E, F5: 0x3F, F6: 0x40, F7: 0x41,
  F8: 0x42, F9: 0x43, F10: 0x44, NumLock: 0x45, ScrollLock: 0x46, Numpad7: 0x47,
  Numpad8: 0x48, Numpad9: 0x49, NumpadSubtract: 0x4A, Numpad4: 0x4B, Numpad5: 0x4C,
  Numpad6: 0x4D, NumpadAdd: 0x4E, Numpad1: 0x4F, Numpad2: 0x50, Numpad3: 0x51, Numpad0: 0x52,
  NumpadDecimal: 0x53, IntlBackslash: 0x56, F11: 0x57, F12: 0x58,
};
const kGreyScanCodes = {
  NumpadEnter: 0x1C, ControlRight: 0x1D, NumpadDivide: 0x35, AltRight: 0x38, Home: 0x47,
  ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4B, ArrowRight: 0x4D, End: 0x4F, ArrowDown: 0x50,
  PageDown: 0x51, Insert: 0x52, Delete: 0x53,
};
const kPositions = Object.keys(kScanCodes).concat(Object.keys(kGreyScanCodes));
// Reload, fullscreen and the developer tools stay the browser's too.
const kBrowserKeys = new Set(['F5', 'F11', 'F12']);

// The monitor's look, from the address (?monitor=crt|sharp) or the bar's control: sharp
// pixels (the default), or the CRT model drawn by the monitor's shader through WebGL.
const pageOptions = new URLSearchParams(window.location.search);
const kLooks = ['sharp', 'crt'];
const kCrtLevels = ['sharp', 'double-scan', 'full'];  // as the program's velox_crt_draw says
// How the machine's 70.086 pictures a second meet the display's refreshes, from the address
// (?present=latest|blend) or the bar's control: the latest picture at each refresh (the
// default), or the camera's picture over the refresh interval that is ending.
const kPresents = ['latest', 'blend'];

// What a test (or a curious reader) can see of the run.
const velox = {
  events: [],            // probe points: {point, n, machine_ms, page_ms}
  captures: {},          // pass number -> RGBA bytes of the graphics screen at its end
  capturePasses: new Set(),
  // With ?capture-text in the address, textCaptures gets the text screens where the native
  // capture takes them.
  captureText: new URLSearchParams(window.location.search).has('capture-text'),
  textCaptures: {},      // name -> RGBA bytes in four phases (cursor on/off, blink on/off)
  audioLevels: [],       // {rms, peak, underruns} every 0.1 s of what the output played
  answeredAt_ms: null,   // when the program took the answer to its question
  firstFrameAt_ms: null, // when the first picture of the graphics mode was drawn after that
  exitCode: null,
  runs: 0,               // programs started on this page (Run again starts another)
  failure: null,         // what stopped the page from running the program, in words
  waitingForFile: false, // opened from disk, the page waits for its program to be chosen
  notes: [],             // what the page worked around (a server's wrong type, ...)
  audioOutput: null,     // 'worklet', 'script-processor' or 'none' once the sound is set up
  frozen: false,         // set, the canvas keeps what is on it (a test draws its own)
  look: kLooks.includes(pageOptions.get('monitor')) ? pageOptions.get('monitor') : 'sharp',
  crtLevel: null,        // the CRT model's level on the WebGL canvas, once it has drawn there
  webgl: null,           // whether the browser gave the CRT look its WebGL canvas
  present: kPresents.includes(pageOptions.get('present')) ? pageOptions.get('present') : 'latest',
  refresh_Hz: null,      // the display's refresh rate as the animation frames come
  // Set to an array by a test: the next blendRecordsWanted blended pictures, each with its
  // interval on the machine's clock, the retraces on the monitor then with their pictures,
  // and the sharp canvas as it showed the blend.
  blendRecords: null,
  blendRecordsWanted: 0,
  errors: [],
};
window.velox = velox;

// Appends to one of the records above, which keep only their latest entries.
function keep(records, entry) {
  if (records.length >= kRecordsKept) records.splice(0, kRecordsKept / 2);
  records.push(entry);
}

// --- The screen: the picture as the window shows it, 4:3, sharp pixels: nearest neighbour
// up to the largest whole multiple that fits (across and down each on its own), drawn into
// the canvas at that size; then one linear pass to the canvas's size on the page, which the
// browser's compositor makes as it shows the canvas (image-rendering: auto), so the page
// draws each picture once.
const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', { alpha: false });
const source = document.createElement('canvas');
const sourceContext = source.getContext('2d');
const crtCanvas = document.getElementById('screen-crt');
let shownWidth = 1;   // the canvas's size on the page, in device pixels
let shownHeight = 1;
let lastPicture = null;
let screenShown = canvas;  // the canvas on show: the sharp one, or the CRT look's

function fitCanvas() {
  const scale = window.devicePixelRatio || 1;
  const area = canvas.parentElement.getBoundingClientRect();
  let width = area.width;
  let height = (width * kAspectHeight) / kAspectWidth;
  if (height > area.height) {
    height = area.height;
    width = (height * kAspectWidth) / kAspectHeight;
  }
  for (const screen of [canvas, crtCanvas]) {
    screen.style.width = `${Math.floor(width)}px`;
    screen.style.height = `${Math.floor(height)}px`;
  }
  shownWidth = Math.max(1, Math.round(Math.floor(width) * scale));
  shownHeight = Math.max(1, Math.round(Math.floor(height) * scale));
  if (lastPicture) showPicture(lastPicture);
}

// Draws `image` (an ImageData of the screen's own size) on the canvas.
function showPicture(image) {
  lastPicture = image;
  if (source.width !== image.width || source.height !== image.height) {
    source.width = image.width;
    source.height = image.height;
  }
  sourceContext.putImageData(image, 0, 0);
  const width = image.width * Math.max(1, Math.floor(shownWidth / image.width));
  const height = image.height * Math.max(1, Math.floor(shownHeight / image.height));
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  context.imageSmoothingEnabled = false;
  context.drawImage(source, 0, 0, width, height);
  showScreen(canvas);
}
velox.showPicture = showPicture;

// Shows `screen` (one of the two canvases) in the picture's place, unless a message is there.
function showScreen(screen) {
  if (screen === screenShown) return;
  screenShown = screen;
  if (!messageBox.hidden) return;
  canvas.hidden = screen !== canvas;
  crtCanvas.hidden = screen !== crtCanvas;
}

// --- Words on the page: the bar below the picture says what the page is doing and which
// keys do what; a failure is told where the picture would be.
const stage = document.getElementById('stage');
const messageBox = document.getElementById('message');
const statusLine = document.getElementById('status');
const soundLine = document.getElementById('sound');
const againButton = document.getElementById('again');

// Sets `element`'s content from `parts`: strings are text, [tag, text] an element holding text.
function fill(element, parts) {
  element.replaceChildren(...parts.map((part) => {
    if (typeof part === 'string') return document.createTextNode(part);
    const child = document.createElement(part[0]);
    child.textContent = part[1];
    return child;
  }));
}

function setStatus(...parts) { fill(statusLine, parts); }

function setSound(text) { soundLine.textContent = text; }

// A reason the program cannot run: what failed, and what a person can do about it.
class PageFailure extends Error {
  constructor(title, ...advice) {
    super(title);
    this.advice = advice;  // paragraphs, each a list of parts as fill() takes them
  }
}

// Puts `title` and the paragraphs of `advice` where the picture would be.
function showMessage(title, advice) {
  const heading = document.createElement('h1');
  heading.textContent = title;
  messageBox.replaceChildren(heading, ...advice.map((parts) => {
    const paragraph = document.createElement('p');
    fill(paragraph, parts);
    return paragraph;
  }));
  canvas.hidden = true;
  crtCanvas.hidden = true;
  messageBox.hidden = false;
}

function hideMessage() {
  messageBox.hidden = true;
  screenShown.hidden = false;
}

function showFailure(error) {
  const failure = error instanceof PageFailure ? error
    : new PageFailure('The program could not start.', [`The browser says: ${error}`],
      ['Reloading the page may help; if it does not, build the page again with ',
        ['code', 'bash scripts/build-web.sh'], '.']);
  if (velox.failure) return;  // the first failure is the one to tell
  velox.failure = failure.message;
  showMessage(failure.message, failure.advice);
  againButton.hidden = true;
  setStatus('VELOX cannot run here: see above.');
}

const serveAdvice = [
  ['Serve the folder that holds this page with any static web server and open the page from ',
    'there. With Python, in that folder: ', ['code', kServeCommand],
    ', then open ', ['code', 'http://localhost:8000/'], '.'],
];

const kKeysText = [['kbd', 'Y'], ' or ', ['kbd', 'N'], ' answers the question; any key ends the ',
  'title screen; a held key runs through the farewell. Double-click: fullscreen.'];

// --- Sound: the program's mix goes to an AudioWorklet; where the worklet cannot be loaded
// (a page opened from disk, a server that sends scripts with the wrong type), to a
// ScriptProcessorNode that does the same on this thread. Where neither can play, the bar
// says so.
let audio = null;
let audioRate = 0;
const AudioContextClass = window.AudioContext || window.webkitAudioContext;

function noSound(reason) {
  velox.audioOutput = 'none';
  setSound(`No sound: ${reason}.`);
}

// The program connects its sound card at `rate` (its mixing rate) as it starts: the page has
// sound if the browser has Web Audio. The context itself is made at the first key or click,
// as browsers let a page make sound only after one.
function openAudio(rate) {
  if (!AudioContextClass) {
    noSound('this browser has no Web Audio');
    return 0;
  }
  if (audio === null && velox.audioOutput === null) {
    setSound('Sound starts with your first key or click.');
  }
  audioRate = rate;
  return audioRate;
}

function startAudio() {
  if (audio) {
    if (audio.ctx.state === 'suspended' && !document.hidden) audio.ctx.resume();
    return;
  }
  if (!audioRate || velox.audioOutput === 'none') return;
  let ctx;
  try {
    ctx = new AudioContextClass({ latencyHint: 'interactive', sampleRate: audioRate });
  } catch (error) {
    noSound(`the browser cannot play audio at ${audioRate} Hz (${error.message || error})`);
    return;
  }
  if (ctx.sampleRate !== audioRate) {  // the mix would play at the wrong pitch
    ctx.close();
    noSound(`the browser plays audio at ${ctx.sampleRate} Hz, not at the ${audioRate} Hz of the mix`);
    return;
  }
  audio = { ctx, send: null, written: 0 };
  setSound('');
  connectOutput(audio).catch((error) => {
    noSound(`the browser would not play it (${error.message || error})`);
  });
}

async function connectOutput(output) {
  const { ctx } = output;
  const levels = (level) => keep(velox.audioLevels, level);
  if (ctx.audioWorklet && window.AudioWorkletNode) {
    try {
      await ctx.audioWorklet.addModule(kWorkletFile);
      const node = new AudioWorkletNode(ctx, 'velox-output', { outputChannelCount: [2] });
      node.port.onmessage = (event) => levels(event.data);
      node.connect(ctx.destination);
      output.send = (block) => node.port.postMessage(block, [block.buffer]);
      velox.audioOutput = 'worklet';
      return;
    } catch (error) {
      // From disk no worklet ever loads: nothing to tell there.
      if (window.location.protocol !== 'file:') {
        velox.notes.push(`The audio worklet ${kWorkletFile} did not load ` +
          `(${error.message || error}); the music plays on the page's own thread instead.`);
        showNotes();
      }
    }
  }
  if (!ctx.createScriptProcessor) throw new Error('no audio worklet and no ScriptProcessorNode');
  const queue = [];
  const node = ctx.createScriptProcessor(1024, 0, 2);
  node.onaudioprocess = (event) => {
    const left = event.outputBuffer.getChannelData(0);
    let i = 0;
    while (i < left.length && queue.length) {
      const n = Math.min(left.length - i, queue[0].length);
      left.set(queue[0].subarray(0, n), i);
      queue[0] = queue[0].subarray(n);
      if (!queue[0].length) queue.shift();
      i += n;
    }
    left.fill(0, i);
    event.outputBuffer.getChannelData(1).set(left);
    let sum = 0;
    let peak = 0;
    for (const v of left) { sum += v * v; peak = Math.max(peak, Math.abs(v)); }
    levels({ rms: Math.sqrt(sum / left.length), peak, underruns: 0 });
  };
  node.connect(ctx.destination);
  output.send = (block) => queue.push(block);
  velox.audioOutput = 'script-processor';
}

function pumpAudio(program) {
  if (!audio || !audio.send || audio.ctx.state !== 'running' || document.hidden) return;
  const rate = audio.ctx.sampleRate;
  const playing = Math.round(audio.ctx.currentTime * rate);
  // After a stall the lost time is not made up: the music goes on from where it was.
  if (audio.written < playing) audio.written = playing;
  const frames = Math.min(rate, playing + Math.round(kAudioLead_s * rate) - audio.written);
  if (frames <= 0) return;
  const at = program._velox_render_audio(frames) >> 2;
  audio.send(program.HEAPF32.slice(at, at + frames));
  audio.written += frames;
}

// --- Loading the program: velox-program.wasm is fetched and compiled once; each run makes a
// fresh instance of it, so that Run again starts the machine from switch-on.
const buildAdvice = ['The page needs every file of the folder it was built into: ',
  ['code', 'bash scripts/build-web.sh'], ' writes them into ', ['code', 'web/'],
  '. Serve that whole folder, or copy it again if it came from elsewhere.'];
let compiledProgram = null;

function compileProgram() {
  if (!compiledProgram) compiledProgram = loadProgram();
  return compiledProgram;
}

async function loadProgram() {
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.compile !== 'function') {
    throw new PageFailure('This browser cannot run WebAssembly.', [
      'VELOX is a program compiled to WebAssembly, which this browser does not have or has ',
      'turned off (some security settings do). Current Firefox, Chrome, Edge and Safari run it.',
    ]);
  }
  if (typeof createVelox !== 'function') {
    throw new PageFailure('velox-program.js did not load.', buildAdvice);
  }
  if (window.location.protocol === 'file:') return programFromDisk();
  let response;
  try {
    response = await fetch(kProgramFile, { credentials: 'same-origin' });
  } catch (error) {
    throw new PageFailure(`${kProgramFile} could not be downloaded.`,
      [`The browser says: ${error.message || error}`],
      ['Check that the server is still running, and reload the page.']);
  }
  if (!response.ok) {
    throw new PageFailure(`${kProgramFile} could not be loaded: the server answered ` +
      `${response.status}${response.statusText ? ` ${response.statusText}` : ''}.`, buildAdvice);
  }
  const type = response.headers.get('Content-Type') || 'no type';
  // Compiled as it downloads, where the browser can; it does so only for the type
  // application/wasm, and where the server sends another the bytes compile all the same.
  let bytes = null;
  if (typeof WebAssembly.compileStreaming === 'function') {
    const copy = response.clone();
    try {
      return await WebAssembly.compileStreaming(response);
    } catch (error) {
      if (!(error instanceof TypeError)) {
        bytes = await readBytes(copy);  // to tell a damaged file from something else
        throw compileFailure(bytes, `The server sent, as “${type}”,`, error);
      }
      if (!/^application\/wasm\b/i.test(type)) {
        velox.notes.push(`The server sends ${kProgramFile} as “${type}”, not as ` +
          '“application/wasm”: the page compiled it from its bytes, which takes longer.');
        showNotes();
      }
    }
    response = copy;
  }
  bytes = await readBytes(response);
  try {
    return await WebAssembly.compile(bytes);
  } catch (error) {
    throw compileFailure(bytes, `The server sent, as “${type}”,`, error);
  }
}

async function readBytes(response) {
  try {
    return await response.arrayBuffer();
  } catch (error) {
    throw new PageFailure(`${kProgramFile} could not be downloaded whole.`,
      [`The browser says: ${error.message || error}`],
      ['Check that the server is still running, and reload the page.']);
  }
}

// `sent` says where the bytes came from, as the start of a sentence.
function compileFailure(bytes, sent, error) {
  const magic = new Uint8Array(bytes, 0, Math.min(4, bytes.byteLength));
  if (String.fromCharCode(...magic) !== '\0asm') {
    return new PageFailure(`${kProgramFile} is not WebAssembly.`,
      [`${sent} ${bytes.byteLength} bytes that are not a WebAssembly program: perhaps an `,
        'error page in its place.'], buildAdvice);
  }
  return new PageFailure(`${kProgramFile} is damaged or incomplete.`,
    [`${sent} ${bytes.byteLength} bytes, which the browser could not compile: `,
      `${error.message || error}`],
    ['A download or a copy that stopped short leaves a file like this. ', ...buildAdvice]);
}

// Opened from disk, the page may load scripts but fetch nothing. (The program's WebAssembly
// in a script as well would double the page's weight.) A file that the person chooses can be
// read, though: the page offers that beside the way to serve it.
async function programFromDisk() {
  showMessage('This page was opened from disk, where the browser lets it load nothing more.', [
    ...serveAdvice,
    ['Or run it here without a server: choose the file ', ['code', kProgramFile],
      ' in this page\'s folder.'],
  ]);
  const input = document.createElement('input');
  input.type = 'file';
  input.accept = '.wasm,application/wasm';
  messageBox.append(input);
  velox.waitingForFile = true;
  setStatus('Opened from disk: see above.');
  const file = await new Promise((resolve) => {
    input.addEventListener('change', () => { if (input.files.length) resolve(input.files[0]); });
  });
  velox.waitingForFile = false;
  const bytes = await file.arrayBuffer();
  try {
    const compiled = await WebAssembly.compile(bytes);
    hideMessage();
    return compiled;
  } catch (error) {
    throw compileFailure(bytes, `The file ${file.name} holds`, error);
  }
}

const notesLine = document.getElementById('notes');
function showNotes() {
  notesLine.textContent = velox.notes.join(' ');
  notesLine.hidden = velox.notes.length === 0;
}

// --- Running the program.
let running = null;          // the program's module once it runs: createVelox filled it in
const pressed = new Set();   // the key positions the running program was told are down
let lastScanouts = 0;

function ended() { return velox.exitCode !== null; }

async function run() {
  const compiled = await compileProgram();
  // A new run is a new machine: the records start again (the sound's levels go on, as the
  // output does).
  Object.assign(velox, {
    events: [], captures: {}, textCaptures: {}, answeredAt_ms: null, firstFrameAt_ms: null,
    exitCode: null,
  });
  velox.runs += 1;
  running = null;
  pressed.clear();
  lastScanouts = 0;
  againButton.hidden = true;
  setStatus(...kKeysText);
  let playerWarm = false;
  // The program's module: createVelox fills in its calls (program._velox_*), and the
  // program calls the velox* functions below, from its very start.
  const program = {
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled),
        (error) => showFailure(new PageFailure('velox-program.js and velox-program.wasm do ' +
          'not belong together.', [`The browser says: ${error.message || error}`],
        ['They come from different builds, or one of them is an old copy in a cache. ',
          ...buildAdvice])));
      return {};  // the exports come through receive()
    },
    veloxOpenAudio: openAudio,
    veloxProbe(point, n, machineMs) {
      const now = performance.now();
      keep(velox.events, { point, n, machine_ms: machineMs, page_ms: now });
      if (point === kProbe.KeyTaken && velox.answeredAt_ms === null) velox.answeredAt_ms = now;
      // While the question waits, the player's tables are built (once a machine: they last).
      if (point === kProbe.KeyWaitBegins && n === 1 && !playerWarm) {
        playerWarm = true;
        setTimeout(() => program._velox_warm_up_player(), 0);
      }
      // The text screens the native capture writes, in the four phases of cursor and blink.
      const textName = point === kProbe.KeyWaitBegins && n === 1 ? 'text-prompt'
        : point === kProbe.TextWaitBegins ? `text-0${n}` : null;
      if (velox.captureText && textName) {
        velox.textCaptures[textName] = [0, 8, 16, 24].map((frame) => {
          const at = program._velox_text_now(frame);
          return program.HEAPU8.slice(at, at + 720 * 400 * 4);
        });
      }
      if (point === kProbe.PassEnd && velox.capturePasses.has(n)) {
        const at = program._velox_graphics_now();
        velox.captures[n] = program.HEAPU8.slice(at, at + 320 * 200 * 4);
      }
    },
    veloxEnded(exitCode) {
      velox.exitCode = exitCode;
      setStatus(`The intro has ended${exitCode === 0 ? '' : ` (exit code ${exitCode})`}. `,
        ['kbd', 'Enter'], ' or the button runs it again.');
      againButton.hidden = false;
    },
    print() {},
    printErr(text) { console.warn(text); },
    onAbort(what) {
      velox.errors.push(`program aborted: ${what}`);
      showFailure(new PageFailure('The program stopped with an error.', [String(what)],
        ['Reload the page to run it again.']));
    },
  };
  velox.program = program;
  await createVelox(program);
  running = program;
  if (document.hidden) program._velox_set_hidden(1);
}

function runAgain() {
  if (!ended() || velox.failure) return;
  velox.exitCode = null;  // one new run however often the key or button comes
  run().catch(showFailure);
}

// --- The CRT look: the program draws it into the WebGL canvas at the canvas's size in device
// pixels, where the model's level (how many pixels each of the monitor's scanlines gets)
// allows; at smaller sizes, and where the browser has no WebGL, the sharp canvas shows.
let crtDrawnSize = null;  // the WebGL canvas's size at its last drawing, while it is on show

// Whether the running program can draw the CRT look (it opens it once a run).
function crtOpen(program) {
  if (velox.webgl === false) return false;
  const open = program._velox_crt_open() === 1;
  if (!open) {
    velox.webgl = false;
    // The canvas keeps a context the program made but could not build its shader in.
    velox.notes.push(crtCanvas.getContext('webgl') === null
      ? 'This browser gives the page no WebGL, which the CRT look needs: the picture stays sharp.'
      : 'This browser\'s WebGL could not build the CRT look\'s shader: the picture stays sharp.');
    showNotes();
  }
  velox.webgl = open;
  return open;
}

// A graphics processor that resets takes the WebGL canvas's context with it: the sharp
// canvas shows from then on, rather than a black one.
crtCanvas.addEventListener('webglcontextlost', () => {
  velox.webgl = false;
  velox.notes.push('The browser took the page\'s WebGL away: the picture is sharp again.');
  showNotes();
});

// Draws the program's picture on the WebGL canvas and shows it: false where the level at
// this size is the sharp picture (nothing drawn).
function drawCrt(program, changed) {
  const size = `${shownWidth}x${shownHeight}`;
  if (!changed && screenShown === crtCanvas && crtDrawnSize === size) return true;
  if (crtCanvas.width !== shownWidth || crtCanvas.height !== shownHeight) {
    crtCanvas.width = shownWidth;
    crtCanvas.height = shownHeight;
  }
  const level = program._velox_crt_draw(shownWidth, shownHeight);
  velox.crtLevel = kCrtLevels[level];
  if (level === 0) {
    crtDrawnSize = null;
    return false;
  }
  crtDrawnSize = size;
  showScreen(crtCanvas);
  return true;
}

// The program's picture, RGBA bytes, as an ImageData of its own size (one of each size,
// refilled: no garbage at the display's rate).
const pictures = {};
function programPicture(program) {
  const width = program._velox_width();
  const height = program._velox_height();
  const at = program._velox_pixels();
  const key = `${width}x${height}`;
  pictures[key] = pictures[key] || new ImageData(width, height);
  pictures[key].data.set(program.HEAPU8.subarray(at, at + width * height * 4));
  return pictures[key];
}

// For a test: the program's picture now and the CRT look drawn from it on the WebGL canvas,
// read back right after drawing, rows from the top. Call with velox.frozen set.
velox.readCrt = () => {
  const program = running;
  const picture = programPicture(program);
  const level = drawCrt(program, true) ? velox.crtLevel : 'sharp';
  const gl = crtCanvas.getContext('webgl');
  const { width, height } = crtCanvas;
  const bottomUp = new Uint8Array(width * height * 4);
  gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, bottomUp);
  const pixels = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) {
    pixels.set(bottomUp.subarray((height - 1 - y) * width * 4, (height - y) * width * 4), y * width * 4);
  }
  return { source: { width: picture.width, height: picture.height, data: new Uint8Array(picture.data) },
    level, width, height, pixels };
};

// --- Presenting. The display's refresh is measured from the animation frames' timestamps
// (the median of the last intervals). It is not known at the first frames, nor across an
// interval much longer than the refresh (a stall, a hidden tab): the program then shows the
// latest picture, as it does at the machine's own rate, where every refresh shows one
// retrace.
const kRefreshSamples = 15;
const kLongestRefreshes = 2;  // an interval beyond this many refreshes is no refresh
const refreshIntervals = [];
let lastFrameAt = null;

// Makes the program's picture for the frame that ends the interval [begin, end) of the
// page's time (begin null at the first frame): whether it changed and whether it is blended.
function presentFrame(program, begin, end) {
  if (begin !== null) {
    refreshIntervals.push(end - begin);
    if (refreshIntervals.length > kRefreshSamples) refreshIntervals.shift();
  }
  const sorted = refreshIntervals.slice().sort((a, b) => a - b);
  const refresh_ms = sorted.length ? sorted[sorted.length >> 1] : 0;
  velox.refresh_Hz = refresh_ms > 0 ? 1000 / refresh_ms : null;
  const known = begin !== null && refreshIntervals.length === kRefreshSamples &&
    end - begin <= kLongestRefreshes * refresh_ms;
  if (velox.present !== 'blend') return { changed: program._velox_present() !== 0, blended: false };
  const changed = program._velox_present_over(begin ?? end, end, known ? velox.refresh_Hz : 0) !== 0;
  return { changed, blended: program._velox_blended_count() > 0 };
}

function recordBlend(program, begin, end) {
  const count = program._velox_blended_count();
  const size = program._velox_width() * program._velox_height() * 4;
  const retraces = [];
  for (let i = 0; i < count; i++) {
    const at = program._velox_blended_pixels(i);
    retraces.push({ retrace: program._velox_blended_retrace(i), pixels: program.HEAPU8.slice(at, at + size) });
  }
  velox.blendRecords.push({
    begin_ns: program._velox_machine_ns_at(begin), end_ns: program._velox_machine_ns_at(end),
    width: program._velox_width(), height: program._velox_height(), retraces,
    shown: screenShown === canvas ? context.getImageData(0, 0, canvas.width, canvas.height) : null,
  });
}

// At each animation frame the program's picture (the latest, or blended) goes on the canvas.
function frame(timestamp) {
  const program = running;
  const begin = lastFrameAt;
  lastFrameAt = timestamp;
  if (program && !velox.frozen) {
    const { changed, blended } = presentFrame(program, begin, timestamp);
    const crt = velox.look === 'crt' && crtOpen(program) && drawCrt(program, changed);
    if (!crt && (changed || screenShown !== canvas)) showPicture(programPicture(program));
    if (changed) {
      const scanouts = program._velox_scanouts();
      if (scanouts > lastScanouts && velox.answeredAt_ms !== null && velox.firstFrameAt_ms === null) {
        velox.firstFrameAt_ms = performance.now();
      }
      lastScanouts = scanouts;
    }
    if (blended && velox.blendRecords && velox.blendRecords.length < velox.blendRecordsWanted) {
      recordBlend(program, begin, timestamp);
    }
  }
  if (program) pumpAudio(program);
  requestAnimationFrame(frame);
}

function onKey(event, released) {
  if (event.ctrlKey || event.metaKey) return;  // the browser's own shortcuts
  if (ended()) {
    if (!released && event.code === 'Enter' && !event.repeat) {
      event.preventDefault();
      runAgain();
    }
    return;
  }
  const program = running;
  if (!program) return;
  let make = kScanCodes[event.code];
  const grey = make === undefined;
  if (grey) make = kGreyScanCodes[event.code];
  if (make === undefined) return;
  if (!kBrowserKeys.has(event.code)) event.preventDefault();
  const position = kPositions.indexOf(event.code) + 1;
  // A key let go that this program never saw pressed (the Enter that started it) is not its.
  if (released && !pressed.delete(position)) return;
  if (!released) {
    pressed.add(position);
    startAudio();
  }
  program._velox_key(position, make, grey ? 1 : 0, released ? 1 : 0);
}

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else if (stage.requestFullscreen) {
    stage.requestFullscreen();
  }
}

function start() {
  fitCanvas();
  window.addEventListener('resize', fitCanvas);
  // The bar's lines wrap as their words change (the keys, the sound, the end): the picture
  // fits what the bar leaves.
  if (window.ResizeObserver) new ResizeObserver(() => fitCanvas()).observe(stage);
  window.addEventListener('keydown', (event) => onKey(event, false));
  window.addEventListener('keyup', (event) => onKey(event, true));
  canvas.addEventListener('click', startAudio);
  canvas.addEventListener('dblclick', () => toggleFullscreen());
  document.getElementById('fullscreen').addEventListener('click', (event) => {
    startAudio();
    toggleFullscreen();
    event.currentTarget.blur();  // keys go to the program, not to the button
  });
  againButton.addEventListener('click', (event) => {
    startAudio();
    event.currentTarget.blur();
    runAgain();
  });
  // A hidden page stops: the machine's clock stands still and the music pauses, and both
  // go on where they were when the page is shown again.
  document.addEventListener('visibilitychange', () => {
    if (running) running._velox_set_hidden(document.hidden ? 1 : 0);
    if (!audio) return;
    if (document.hidden) {
      audio.ctx.suspend();
    } else {
      audio.ctx.resume();
    }
  });
  const lookControl = document.getElementById('monitor');
  lookControl.value = velox.look;
  lookControl.addEventListener('change', (event) => {
    velox.look = event.currentTarget.value;
    event.currentTarget.blur();  // keys go to the program, not to the control
  });
  const presentControl = document.getElementById('present');
  presentControl.value = velox.present;
  presentControl.addEventListener('change', (event) => {
    velox.present = event.currentTarget.value;
    event.currentTarget.blur();
  });
  requestAnimationFrame(frame);
  setInterval(() => { if (running) pumpAudio(running); }, kAudioPump_ms);
  run().catch(showFailure);
}

window.addEventListener('error', (event) => velox.errors.push(String(event.message)));
start();
