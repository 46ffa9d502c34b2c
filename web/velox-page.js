// The browser host's page side: starts the WebAssembly program, puts its pictures on the
// canvas, sends it the keys and plays its music through Web Audio. Everything it loads comes
// from this folder.
'use strict';

const kAspectWidth = 4;
const kAspectHeight = 3;
const kAudioLead_s = 0.12;   // the mix is rendered this far ahead of what plays
const kAudioPump_ms = 20;
const kRecordsKept = 20000;  // of the probe's events and the output's levels, the latest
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
  frozen: false,         // set, the canvas keeps what is on it (a test draws its own)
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
let shownWidth = 1;   // the canvas's size on the page, in device pixels
let shownHeight = 1;
let lastPicture = null;

function fitCanvas() {
  const scale = window.devicePixelRatio || 1;
  const area = canvas.parentElement.getBoundingClientRect();
  let width = area.width;
  let height = (width * kAspectHeight) / kAspectWidth;
  if (height > area.height) {
    height = area.height;
    width = (height * kAspectWidth) / kAspectHeight;
  }
  canvas.style.width = `${Math.floor(width)}px`;
  canvas.style.height = `${Math.floor(height)}px`;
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
}
velox.showPicture = showPicture;

// --- Sound: the program's mix goes to an AudioWorklet; without one (a page not served
// from a secure origin), to a ScriptProcessorNode that does the same on this thread.
let audio = null;

let audioRate = 0;
const AudioContextClass = window.AudioContext || window.webkitAudioContext;

// The program connects its sound card at `rate` (its mixing rate) as it starts: the page has
// sound if the browser has Web Audio. The context itself is made at the first key or click,
// as browsers let a page make sound only after one.
function openAudio(rate) {
  audioRate = AudioContextClass ? rate : 0;
  return audioRate;
}

function startAudio() {
  if (audio) {
    if (audio.ctx.state === 'suspended' && !document.hidden) audio.ctx.resume();
    return;
  }
  if (!audioRate) return;
  let ctx;
  try {
    ctx = new AudioContextClass({ latencyHint: 'interactive', sampleRate: audioRate });
  } catch (error) {
    audioRate = 0;  // no context at that rate: the music is not heard
    velox.errors.push(`audio context: ${error}`);
    return;
  }
  if (ctx.sampleRate !== audioRate) {  // the mix would play at the wrong pitch
    velox.errors.push(`audio context at ${ctx.sampleRate} Hz, not ${audioRate} Hz`);
    ctx.close();
    audioRate = 0;
    return;
  }
  audio = { ctx, send: null, written: 0 };
  connectOutput(audio).catch((error) => {
    velox.errors.push(`audio output: ${error}`);
    console.error('velox: audio output:', error);
  });
}

async function connectOutput(output) {
  const { ctx } = output;
  const levels = (level) => keep(velox.audioLevels, level);
  if (ctx.audioWorklet) {
    await ctx.audioWorklet.addModule('velox-audio-worklet.js');
    const node = new AudioWorkletNode(ctx, 'velox-output', { outputChannelCount: [2] });
    node.port.onmessage = (event) => levels(event.data);
    node.connect(ctx.destination);
    output.send = (block) => node.port.postMessage(block, [block.buffer]);
    return;
  }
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

// --- The program.
async function start() {
  fitCanvas();
  window.addEventListener('resize', fitCanvas);
  // The program's module: createVelox fills in its calls (program._velox_*), and the
  // program calls the velox* functions below, from its very start.
  const program = {
    veloxOpenAudio: openAudio,
    veloxProbe(point, n, machineMs) {
      const now = performance.now();
      keep(velox.events, { point, n, machine_ms: machineMs, page_ms: now });
      if (point === kProbe.KeyTaken && velox.answeredAt_ms === null) velox.answeredAt_ms = now;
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
    veloxEnded(exitCode) { velox.exitCode = exitCode; },
    print() {},
    printErr(text) { console.warn(text); },
    onAbort(what) { velox.errors.push(`program aborted: ${what}`); },
  };
  velox.program = program;
  await createVelox(program);

  let lastScanouts = 0;
  const pictures = {};
  const frame = () => {
    if (!velox.frozen && program._velox_present()) {
      const width = program._velox_width();
      const height = program._velox_height();
      const at = program._velox_pixels();
      // One picture of each size, refilled: no garbage at the display's rate.
      const key = `${width}x${height}`;
      pictures[key] = pictures[key] || new ImageData(width, height);
      pictures[key].data.set(program.HEAPU8.subarray(at, at + width * height * 4));
      showPicture(pictures[key]);
      const scanouts = program._velox_scanouts();
      if (scanouts > lastScanouts && velox.answeredAt_ms !== null && velox.firstFrameAt_ms === null) {
        velox.firstFrameAt_ms = performance.now();
      }
      lastScanouts = scanouts;
    }
    pumpAudio(program);
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  setInterval(() => pumpAudio(program), kAudioPump_ms);

  const onKey = (event, released) => {
    if (event.ctrlKey || event.metaKey) return;  // the browser's own shortcuts
    let make = kScanCodes[event.code];
    const grey = make === undefined;
    if (grey) make = kGreyScanCodes[event.code];
    if (make === undefined) return;
    if (!kBrowserKeys.has(event.code)) event.preventDefault();
    if (!released) startAudio();
    program._velox_key(kPositions.indexOf(event.code) + 1, make, grey ? 1 : 0, released ? 1 : 0);
  };
  window.addEventListener('keydown', (event) => onKey(event, false));
  window.addEventListener('keyup', (event) => onKey(event, true));
  canvas.addEventListener('click', startAudio);
  canvas.addEventListener('dblclick', () => toggleFullscreen());
  document.getElementById('fullscreen').addEventListener('click', (event) => {
    startAudio();
    toggleFullscreen();
    event.currentTarget.blur();  // keys go to the program, not to the button
  });
  // A hidden page stops: the machine's clock stands still and the music pauses, and both
  // go on where they were when the page is shown again.
  document.addEventListener('visibilitychange', () => {
    program._velox_set_hidden(document.hidden ? 1 : 0);
    if (!audio) return;
    if (document.hidden) {
      audio.ctx.suspend();
    } else {
      audio.ctx.resume();
    }
  });
  if (document.hidden) program._velox_set_hidden(1);
}

function toggleFullscreen() {
  const stage = document.getElementById('stage');
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else if (stage.requestFullscreen) {
    stage.requestFullscreen();
  }
}

window.addEventListener('error', (event) => velox.errors.push(String(event.message)));
start().catch((error) => {
  velox.errors.push(String(error));
  console.error('velox:', error);
});
