// The browser build in a real browser: Debian's Chromium, headless, driven by playwright-core.
// Loads web/ from a local static server, answers the prompt, compares the graphics screen at
// known passes with the native program's --capture PNGs of the same passes (exactly, and
// again as the canvas shows both through its scaler), times 700 passes on the page's clock,
// checks that the music is not silence for both answers, and that the intro's end (a key,
// the fade, the farewell) comes with no error in the browser's console, and that Run again
// starts it afresh. Then the ways a page can be served badly or opened from disk, each with
// what the page must do about it, and the page's weight.
//
// The CRT look (?monitor=crt): the WebGL canvas against the CPU implementation of the model
// (the native tool crt_model_picture, given the page's own picture) at the full model's size
// and at the double-scan look's, and the sharp canvas with a note where the browser has no
// WebGL. Blending (?present=blend): the sharp canvas at a refresh shows the camera's picture
// over the refresh interval, computed here from the retraces' own pictures.
//
// node velox_page_test.mjs WEB_DIR NATIVE_CAPTURE_DIR CRT_MODEL_PICTURE [CHROMIUM]
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import { gzipSync } from 'node:zlib';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const require = createRequire(process.env.PLAYWRIGHT_CORE_DIR
  ? path.resolve(process.env.PLAYWRIGHT_CORE_DIR, 'package.json') : import.meta.url);
const { chromium } = require('playwright-core');

const [webDir, nativeDir, crtModelPicture, chromiumPath = '/usr/bin/chromium'] = process.argv.slice(2);
const kRefreshRate_Hz = 25175000 / (800 * 449);
const kTimedPasses = 700;
const kComparedPasses = [1, 100, 350, 700];
const kTimingTolerance = 0.005;
const kFirstFrameGoal_ms = 300;
const kProbe = { PassStart: 1, PassEnd: 2, FadePassEnd: 3, KeyTaken: 4, KeyWaitBegins: 5, TextWaitBegins: 6 };
const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png' };
const kPageBound_bytes = 500 * 1000;  // the whole page, every file, with gzip -9

// How a badly set-up server serves the page's files: under /bad/<way>/ the page is served
// with the change named here for a file name or an extension; under / as it should be.
const kBadServing = {
  'wasm-missing': { 'velox-program.wasm': { status: 404 } },
  'wasm-truncated': { 'velox-program.wasm': { keep: 0.6 } },
  'wasm-as-octet-stream': { 'velox-program.wasm': { type: 'application/octet-stream' } },
  'wasm-is-error-page': {
    'velox-program.wasm': { type: 'text/html', body: '<!doctype html><title>Not found</title>' },
  },
  'js-as-text': { '.js': { type: 'text/plain' } },
  'program-js-missing': { 'velox-program.js': { status: 404 } },
};

// Any static server does; this one serves the page at /, the native captures at /native/,
// and the page served badly at /bad/<way>/.
function serve() {
  const server = http.createServer(async (request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let file = url.pathname;
    let change = {};
    const bad = /^\/bad\/([a-z-]+)(\/.*)$/.exec(file);
    if (bad) {
      file = bad[2];
      const way = kBadServing[bad[1]] || {};
      change = way[path.basename(file === '/' ? '/index.html' : file)] || way[path.extname(file)] || {};
    }
    if (file === '/') file = '/index.html';
    const root = file.startsWith('/native/') ? nativeDir : webDir;
    if (file.startsWith('/native/')) file = file.slice('/native'.length);
    try {
      if (change.status) throw new Error('not served');
      let body = change.body ?? await readFile(path.join(root, path.normalize(file)));
      if (change.keep) body = body.subarray(0, Math.floor(body.length * change.keep));
      response.writeHead(200, {
        'Content-Type': change.type || kTypes[path.extname(file)] || 'application/octet-stream',
      });
      response.end(body);
    } catch {
      response.writeHead(change.status || 404);
      response.end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const waitFor = (page, predicate, arg, timeout = 60000) =>
  page.waitForFunction(predicate, arg, { timeout, polling: 50 });

async function openPage(browser, origin, query = '', deviceScaleFactor = 1, viewport = { width: 800, height: 640 }) {
  const page = await browser.newPage({ viewport, deviceScaleFactor });
  const complaints = [];
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') complaints.push(message.text());
  });
  page.on('pageerror', (error) => complaints.push(String(error)));
  await page.goto(origin + query);
  await waitFor(page, (p) => window.velox && velox.events.some((e) => e.point === p), kProbe.KeyWaitBegins);
  return { page, complaints };
}

// Levels the output reported every 0.1 s while the music played: music is loud enough and
// changes (notes come and go), where silence or a stuck sample would not.
function assertMusic(levels, answer) {
  const loud = levels.filter((level) => level.rms > 0.01);
  assert.ok(loud.length >= 20, `answer ${answer}: only ${loud.length} of ${levels.length} tenths of a second had sound`);
  const rms = loud.map((level) => level.rms);
  const spread = Math.max(...rms) - Math.min(...rms);
  assert.ok(spread > 0.02, `answer ${answer}: the level stays at ${rms[0]} (spread ${spread})`);
}

async function answeredYes(browser, origin) {
  const { page, complaints } = await openPage(browser, origin, '?capture-text');
  // The prompt on the canvas: the page has drawn the text screen.
  await waitFor(page, () => velox.program._velox_width() === 720 && velox.program._velox_height() === 400,
    undefined, 10000);
  await page.evaluate((passes) => { velox.capturePasses = new Set(passes); }, kComparedPasses);
  await page.keyboard.press('y');
  await waitFor(page, (n) => velox.events.some((e) => e.point === 1 && e.n === n), kTimedPasses + 1);
  const run = await page.evaluate(() => ({
    answered: velox.answeredAt_ms, firstFrame: velox.firstFrameAt_ms,
    starts: velox.events.filter((e) => e.point === 1).map((e) => [e.n, e.page_ms]),
    levels: velox.audioLevels.slice(),
  }));

  // Time: pass 701 begins 700 retraces after pass 1 on the page's own clock. The pace is the
  // slope of the line through every pass's start, so that one late timer at either end does
  // not count as the whole run's.
  const starts = run.starts.filter(([n]) => n >= 1 && n <= kTimedPasses + 1);
  assert.equal(starts.length, kTimedPasses + 1, 'every pass from 1 to 701 began once');
  const meanN = starts.reduce((sum, [n]) => sum + n, 0) / starts.length;
  const meanT = starts.reduce((sum, [, t]) => sum + t, 0) / starts.length;
  const slope_ms = starts.reduce((sum, [n, t]) => sum + (n - meanN) * (t - meanT), 0) /
    starts.reduce((sum, [n]) => sum + (n - meanN) ** 2, 0);
  const took_s = (slope_ms * kTimedPasses) / 1000;
  const expected_s = kTimedPasses / kRefreshRate_Hz;
  console.log(`700 passes: ${took_s.toFixed(4)} s (expected ${expected_s.toFixed(4)} s, ` +
    `${(100 * (took_s / expected_s - 1)).toFixed(3)} %)`);
  assert.ok(Math.abs(took_s / expected_s - 1) <= kTimingTolerance, `700 passes took ${took_s} s`);

  const firstFrame_ms = run.firstFrame - run.answered;
  console.log(`first frame ${firstFrame_ms.toFixed(1)} ms after the answer (goal ${kFirstFrameGoal_ms} ms)`);
  assertMusic(run.levels, 'y');

  // The pictures: exactly the native captures' pixels (the PNG palette is the DAC widened by
  // the same rule), and the same on the canvas after the scaler.
  await page.evaluate(() => { velox.frozen = true; });
  for (const pass of kComparedPasses) {
    const name = `frame-${String(pass).padStart(6, '0')}.png`;
    const differing = await page.evaluate(async ([n, url]) => {
      const image = new Image();
      image.src = url;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const native = context.getImageData(0, 0, image.width, image.height);
      const ours = velox.captures[n];
      if (!ours || native.data.length !== ours.length) return -1;
      let count = 0;
      for (let i = 0; i < ours.length; i++) if (ours[i] !== native.data[i]) count++;
      velox.showPicture(new ImageData(new Uint8ClampedArray(ours), 320, 200));
      window.nativePicture = native;
      return count;
    }, [pass, `/native/${name}`]);
    assert.equal(differing, 0, `pass ${pass}: ${differing} bytes differ from ${name}`);
    const shown = await page.locator('#screen').screenshot();
    await page.evaluate(() => velox.showPicture(window.nativePicture));
    const shownNative = await page.locator('#screen').screenshot();
    assert.ok(shown.equals(shownNative), `pass ${pass}: the canvas shows it otherwise than ${name}`);
  }
  await page.evaluate(() => { velox.frozen = false; });

  // A key ends the intro: the fade, then the farewell in text mode, then the program ends.
  await page.keyboard.press('Space');
  await waitFor(page, () => velox.events.some((e) => e.point === 3 && e.n === 64));
  await waitFor(page, () => velox.events.some((e) => e.point === 6));
  await waitFor(page, () => velox.program._velox_width() === 720, undefined, 10000);  // the farewell's text
  await waitFor(page, () => velox.exitCode !== null, undefined, 120000);
  assert.equal(await page.evaluate(() => velox.exitCode), 0);

  // The prompt and the farewell's pages: the native text captures' pixels exactly, in one of
  // the phases of cursor and blink (the native run's virtual clock sets its own).
  for (const name of ['text-prompt', 'text-01', 'text-02', 'text-03', 'text-04']) {
    const matching = await page.evaluate(async ([key, url]) => {
      const image = new Image();
      image.src = url;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const native = context.getImageData(0, 0, image.width, image.height).data;
      const phases = velox.textCaptures[key] || [];
      return phases.filter((ours) => ours.length === native.length &&
        ours.every((byte, i) => byte === native[i])).length;
    }, [name, `/native/${name}.png`]);
    assert.ok(matching >= 1, `${name}: no phase of the page's text screen is ${name}.png`);
  }
  assert.deepEqual(complaints, [], 'the console stays clean');
  assert.deepEqual(await page.evaluate(() => velox.errors), [], 'the page met no error');
  await page.close();
}

async function answeredNo(browser, origin) {
  const { page, complaints } = await openPage(browser, origin);
  await page.keyboard.press('n');
  await waitFor(page, () => velox.events.some((e) => e.point === 2 && e.n === 350));
  assertMusic(await page.evaluate(() => velox.audioLevels.slice()), 'n');

  // Hidden, the page stops: no pass runs and the machine's clock stands still, then both go
  // on. (The page is told as a browser tells it when the tab goes to the background.)
  const hidden = await page.evaluate(async () => {
    const setHidden = (value) => {
      Object.defineProperty(document, 'hidden', { value, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    };
    const lastPass = () => velox.events.filter((e) => e.point === 2).at(-1);
    const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    setHidden(true);
    await pause(100);
    const before = lastPass();
    await pause(1500);
    const during = lastPass();
    setHidden(false);
    await pause(1000);
    return { before, during, after: lastPass() };
  });
  assert.equal(hidden.during.n, hidden.before.n, 'no pass runs while the page is hidden');
  assert.ok(hidden.after.n > hidden.during.n + 20, 'the passes go on when it is shown again');
  const machineGap_ms = hidden.after.machine_ms - hidden.during.machine_ms;
  const passGap_ms = ((hidden.after.n - hidden.during.n) * 1000) / kRefreshRate_Hz;
  // Had the hidden 1.5 s run on the machine's clock, the machine would have moved on that
  // much further than its passes.
  assert.ok(Math.abs(machineGap_ms - passGap_ms) < 500,
    `the machine's clock moved ${machineGap_ms} ms over ${passGap_ms} ms of passes`);
  await page.keyboard.press('Space');
  await waitFor(page, () => velox.events.some((e) => e.point === 3 && e.n === 64));

  // A held key runs through the farewell. At the end the bar says so and offers Run again,
  // which starts a fresh machine: the prompt, and after the answer the title screen.
  await page.keyboard.down('Space');
  await waitFor(page, () => velox.exitCode !== null);
  await page.keyboard.up('Space');
  assert.equal(await page.evaluate(() => velox.exitCode), 0);
  assert.match(await page.locator('#status').innerText(), /intro has ended/);
  assert.ok(await page.locator('#again').isVisible(), 'Run again is offered');
  await page.locator('#again').click();
  await waitFor(page, () => velox.runs === 2 && velox.events.some((e) => e.point === 5 && e.n === 1) &&
    velox.program._velox_width() === 720, undefined, 10000);
  assert.ok(!(await page.locator('#again').isVisible()), 'Run again is gone while the intro runs');
  assert.doesNotMatch(await page.locator('#status').innerText(), /ended/);
  await page.keyboard.press('n');
  await waitFor(page, () => velox.events.some((e) => e.point === 2 && e.n === 1) &&
    velox.program._velox_width() === 320, undefined, 10000);
  assert.equal(await page.evaluate(() => velox.exitCode), null);
  assert.deepEqual(complaints, [], 'the console stays clean');
  assert.deepEqual(await page.evaluate(() => velox.errors), [], 'the page met no error');
  await page.close();
}

// The page served badly, or opened from disk: what each must show. A failure is told where
// the picture would be; a page that can run runs, with its music.
async function servedBadlyOrFromDisk(browser, origin) {
  const cases = [
    { name: 'a 404 for velox-program.wasm', way: 'wasm-missing',
      message: /velox-program\.wasm could not be loaded: the server answered 404/ },
    { name: 'a truncated velox-program.wasm', way: 'wasm-truncated',
      message: /velox-program\.wasm is damaged or incomplete/ },
    { name: 'an error page as velox-program.wasm', way: 'wasm-is-error-page',
      message: /velox-program\.wasm is not WebAssembly/ },
    { name: 'velox-program.wasm with the wrong type', way: 'wasm-as-octet-stream',
      note: /application\/octet-stream.*compiled it from its bytes/, output: 'worklet' },
    { name: '.js served as text/plain', way: 'js-as-text',
      note: /audio worklet velox-audio-worklet\.js did not load/, output: 'script-processor' },
    { name: 'a 404 for velox-program.js', way: 'program-js-missing',
      message: /velox-program\.js did not load/ },
    { name: 'a browser without WebAssembly', init: () => { delete window.WebAssembly; },
      message: /cannot run WebAssembly/ },
    { name: 'a browser without Web Audio',
      init: () => { delete window.AudioContext; delete window.webkitAudioContext; },
      output: 'none', sound: /No sound: this browser has no Web Audio/ },
    { name: 'the page opened from disk, its program chosen there',
      url: pathToFileURL(path.resolve(webDir, 'index.html')).href,
      message: /opened from disk.*http\.server 8000.*localhost:8000.*choose the file velox-program\.wasm/s,
      choose: path.resolve(webDir, 'velox-program.wasm'), output: 'script-processor' },
  ];
  for (const c of cases) {
    const page = await browser.newPage({ viewport: { width: 800, height: 640 } });
    if (c.init) await page.addInitScript(c.init);
    await page.goto(c.url || `${origin}${c.way ? `bad/${c.way}/` : ''}`);
    await waitFor(page, () => window.velox && (velox.failure !== null || velox.waitingForFile ||
      velox.events.some((e) => e.point === 5)), undefined, 30000);
    const failure = await page.evaluate(() => velox.failure);
    if (c.message) {
      assert.ok(await page.locator('#message').isVisible(), `${c.name}: no message is shown`);
      assert.ok(!(await page.locator('#screen').isVisible()), `${c.name}: the canvas is still shown`);
      assert.match(await page.locator('#message').innerText(), c.message, c.name);
      if (c.choose) {
        assert.equal(failure, null, `${c.name}: ${failure}`);
        await page.locator('#message input[type=file]').setInputFiles(c.choose);
        await waitFor(page, () => velox.events.some((e) => e.point === 5), undefined, 30000);
        assert.ok(await page.locator('#screen').isVisible(), `${c.name}: the canvas is not shown`);
        assert.ok(!(await page.locator('#message').isVisible()), `${c.name}: the message stays`);
      } else {
        assert.ok(failure, `${c.name}: the page ran where it should have said why it cannot`);
        assert.match(await page.locator('#status').innerText(), /cannot run/, c.name);
      }
    }
    if (!c.message || c.choose) {
      assert.equal(failure, null, `${c.name}: the page did not run`);
      await page.keyboard.press('y');
      await waitFor(page, () => velox.events.some((e) => e.point === 2 && e.n === 250) &&
        velox.program._velox_width() === 320);
      const run = await page.evaluate(() => ({ output: velox.audioOutput, levels: velox.audioLevels }));
      assert.equal(run.output, c.output, `${c.name}: the music's way out`);
      const sound = await page.locator('#sound').innerText();
      if (c.sound) {
        assert.match(sound, c.sound, c.name);
      } else {
        assert.equal(sound, '', `${c.name}: the bar says something of the sound`);
        assertMusic(run.levels, c.name);
      }
      const notes = await page.locator('#notes').innerText();
      if (c.note) assert.match(notes, c.note, c.name);
      else assert.equal(notes, '', `${c.name}: the page has notes`);
    }
    const ran = c.sound ? 'runs, and the bar says it is silent' : 'runs, with its music';
    const told = await page.evaluate(() => velox.failure || velox.notes.join(' '));
    console.log(`${c.name}: ${failure ? `"${told}"` : `${ran}${told ? `; "${told}"` : ''}`}: ok`);
    await page.close();
  }
}

// The CRT look against its reference. The page, at 2 and at 1.5 device pixels a pixel, draws
// the title screen into a WebGL canvas of the device pixels its picture covers: at least
// 1,200 high in the first page (3 pixels a scanline: the full model), 800 to 1,199 in the
// second (the double-scan look). The CPU implementation draws the same picture, taken from
// the page, at the same size. Both compute in single
// precision; the CPU looks the light up in tables where the shader computes it, so they may
// differ by a few codes here and there (the native shader test's bounds).
const kCrtCases = [
  { deviceScaleFactor: 2, viewport: { width: 880, height: 720 }, level: 'full' },
  { deviceScaleFactor: 1.5, viewport: { width: 800, height: 640 }, level: 'double-scan' },
];
const kCrtLargestDifference = 4;
const kCrtBeyondOneShare = 0.001;
const kCrtMeanDifference = 0.2;

async function crtLook(browser, origin, scratch) {
  for (const c of kCrtCases) {
    const { page, complaints } = await openPage(browser, origin, '?monitor=crt', c.deviceScaleFactor,
      c.viewport);
    assert.equal(await page.locator('#monitor').inputValue(), 'crt', 'the control shows the look');
    await page.keyboard.press('y');
    // The title screen in motion: the floor, the scroller and the stars are all on it.
    await waitFor(page, () => velox.events.some((e) => e.point === 2 && e.n === 100));
    await waitFor(page, () => velox.crtLevel !== null && !document.getElementById('screen-crt').hidden,
      undefined, 10000);
    assert.ok(!(await page.locator('#screen').isVisible()), `${c.level}: the sharp canvas is still shown`);
    const shot = await page.evaluate(() => {
      velox.frozen = true;
      const read = velox.readCrt();
      const box = document.getElementById('screen-crt').getBoundingClientRect();
      return { ...read, source: { ...read.source, data: Array.from(read.source.data) },
        pixels: Array.from(read.pixels), shown: [box.width, box.height] };
    });
    const size = `${shot.width}x${shot.height}`;
    assert.deepEqual([shot.width, shot.height], shot.shown.map((v) => Math.round(v * c.deviceScaleFactor)),
      'the WebGL canvas covers the device pixels');
    assert.equal(shot.level, c.level);
    assert.equal(`${shot.source.width}x${shot.source.height}`, '320x200', 'the title screen');
    const sourceFile = path.join(scratch, `title-${size}.rgba`);
    const referenceFile = path.join(scratch, `crt-${size}.rgba`);
    await writeFile(sourceFile, Uint8Array.from(shot.source.data));
    const level = execFileSync(crtModelPicture, [sourceFile, '320x200', size, referenceFile]);
    assert.equal(String(level).trim(), c.level, 'the reference draws at the same level');
    const reference = await readFile(referenceFile);
    assert.equal(reference.length, shot.pixels.length);
    let largest = 0;
    let beyondOne = 0;
    let sum = 0;
    let colours = 0;
    for (let i = 0; i < reference.length; i++) {
      if (i % 4 === 3) {
        assert.equal(shot.pixels[i], 255, 'the canvas is opaque');
        continue;
      }
      const difference = Math.abs(reference[i] - shot.pixels[i]);
      largest = Math.max(largest, difference);
      if (difference > 1) beyondOne++;
      sum += difference;
      colours++;
    }
    const mean = sum / colours;
    console.log(`CRT look ${c.level} at ${size}: largest difference ${largest}, ` +
      `${(100 * beyondOne / colours).toFixed(4)} % beyond 1, mean ${mean.toFixed(4)}`);
    assert.ok(largest <= kCrtLargestDifference, `${size}: ${largest} codes apart`);
    assert.ok(beyondOne / colours < kCrtBeyondOneShare, `${size}: ${beyondOne} values beyond 1`);
    assert.ok(mean < kCrtMeanDifference, `${size}: mean difference ${mean}`);
    await page.evaluate(() => { velox.frozen = false; });
    if (c.level === 'full') {
      // The WebGL context lost (as a graphics processor's reset takes it): the sharp canvas
      // and a note.
      await page.evaluate(() => document.getElementById('screen-crt').getContext('webgl')
        .getExtension('WEBGL_lose_context').loseContext());
      await waitFor(page, () => !document.getElementById('screen').hidden &&
        document.getElementById('screen-crt').hidden, undefined, 10000);
      assert.match(await page.locator('#notes').innerText(), /took the page's WebGL away/);
    } else {
      // Back to sharp by the control: the sharp canvas, as the page shows it by default.
      await page.locator('#monitor').selectOption('sharp');
      await waitFor(page, () => !document.getElementById('screen').hidden &&
        document.getElementById('screen-crt').hidden, undefined, 10000);
    }
    // Chromium warns of the test's own read back from the graphics processor.
    assert.deepEqual(complaints.filter((text) => !/GPU stall due to ReadPixels/.test(text)), [],
      'the console stays clean');
    assert.deepEqual(await page.evaluate(() => velox.errors), [], 'the page met no error');
    await page.close();
  }
}

// The CRT look asked for where the browser has no WebGL: the sharp canvas and a note.
async function crtLookWithoutWebgl(origin, sandbox) {
  const browser = await chromium.launch({ executablePath: chromiumPath,
    args: [...sandbox, '--disable-webgl', '--disable-3d-apis'] });
  try {
    const { page, complaints } = await openPage(browser, origin, '?monitor=crt', 2);
    await page.keyboard.press('y');
    await waitFor(page, () => velox.events.some((e) => e.point === 2 && e.n === 50));
    await waitFor(page, () => velox.program._velox_width() === 320, undefined, 10000);
    const state = await page.evaluate(() => ({ webgl: velox.webgl, level: velox.crtLevel }));
    assert.deepEqual(state, { webgl: false, level: null });
    assert.ok(await page.locator('#screen').isVisible(), 'without WebGL the sharp canvas shows');
    assert.ok(!(await page.locator('#screen-crt').isVisible()), 'the WebGL canvas stays hidden');
    assert.match(await page.locator('#notes').innerText(), /no WebGL.*stays sharp/);
    // The sharp canvas holds the picture, not black.
    const lit = await page.evaluate(() => {
      const screen = document.getElementById('screen');
      const copy = document.createElement('canvas');
      copy.width = screen.width;
      copy.height = screen.height;
      const context = copy.getContext('2d');
      context.drawImage(screen, 0, 0);
      return context.getImageData(0, 0, copy.width, copy.height).data.some((v, i) => i % 4 !== 3 && v > 0);
    });
    assert.ok(lit, 'the sharp canvas shows the picture');
    assert.deepEqual(complaints, [], 'the console stays clean');
    await page.close();
  } finally {
    await browser.close();
  }
}

// Blending. At a refresh of headless Chromium's 60 Hz display the page shows the camera's
// picture over the interval since the last refresh: each retrace on the monitor then, for
// the time it was on in that interval, added up in linear light. The page tells, for the
// pictures it blended, the interval on the machine's clock and the retraces with their own
// pictures; the weights and the mean are worked out here from those alone, with sRGB's own
// formulas, and the canvas must show them to within a code (the page's camera works in 16-bit
// linear light and whole 1/65,536 weights). At least one compared picture must really mix
// two different retraces, else showing the latest would pass as well.
const kBlendedFramesCompared = 12;
const kFrameDots = 800 * 449;
const kDotClock_Hz = 25175000;

async function blendedFrames(browser, origin) {
  const { page, complaints } = await openPage(browser, origin, '?present=blend');
  assert.equal(await page.locator('#present').inputValue(), 'blend', 'the control shows the way');
  await page.keyboard.press('y');
  // The title screen, its scroller and stars moving every retrace.
  await waitFor(page, () => velox.events.some((e) => e.point === 2 && e.n === 50));
  const result = await page.evaluate(async ([wanted, frameDots, dotClock]) => {
    velox.blendRecords = [];
    velox.blendRecordsWanted = wanted;
    const until_ms = performance.now() + 30000;
    await new Promise((resolve) => {
      const check = () => (velox.blendRecords.length >= wanted || performance.now() > until_ms
        ? resolve() : setTimeout(check, 20));
      check();
    });
    const frameStart_ns = (n) => Math.ceil((n * frameDots * 1e9) / dotClock);
    const linear = Float64Array.from({ length: 256 }, (_, c) => {
      const v = c / 255;
      return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    });
    const encode = (l) => Math.round(255 * (l <= 0.0031308 ? 12.92 * l : 1.055 * l ** (1 / 2.4) - 0.055));
    return velox.blendRecords.map((record) => {
      const { begin_ns: begin, end_ns: end, width, height, retraces, shown } = record;
      const weights = retraces.map(({ retrace }) =>
        Math.max(0, Math.min(end, frameStart_ns(retrace + 1)) - Math.max(begin, frameStart_ns(retrace))));
      const covered = weights.reduce((a, b) => a + b, 0);
      const scaleX = shown.width / width;
      const scaleY = shown.height / height;
      let largest = 0;
      let mixesBeyondEach = retraces.map(() => false);
      for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
          const at = (y * width + x) * 4;
          const on = ((y * scaleY) * shown.width + x * scaleX) * 4;
          for (let c = 0; c < 3; c++) {
            let light = 0;
            for (let r = 0; r < retraces.length; r++) light += weights[r] * linear[retraces[r].pixels[at + c]];
            const expected = encode(light / covered);
            largest = Math.max(largest, Math.abs(expected - shown.data[on + c]));
            mixesBeyondEach = mixesBeyondEach.map((beyond, r) =>
              beyond || Math.abs(expected - retraces[r].pixels[at + c]) > 1);
          }
        }
      }
      return { interval_ms: (end - begin) / 1e6, covered_ms: covered / 1e6, retraces: retraces.map((r) => r.retrace),
        weights, scale: [scaleX, scaleY], largest, mixed: mixesBeyondEach.every((beyond) => beyond) };
    });
  }, [kBlendedFramesCompared, kFrameDots, kDotClock_Hz]);
  assert.equal(result.length, kBlendedFramesCompared, 'the page blended too few pictures');
  const refresh = await page.evaluate(() => velox.refresh_Hz);
  console.log(`blend at ${refresh.toFixed(2)} Hz: ${result.length} pictures, ` +
    `${result.filter((r) => r.mixed).length} of them mixing retraces, largest difference ` +
    `${Math.max(...result.map((r) => r.largest))}`);
  for (const [i, r] of result.entries()) {
    const name = `blended picture ${i} (retraces ${r.retraces.join(', ')})`;
    assert.ok(Number.isInteger(r.scale[0]) && Number.isInteger(r.scale[1]), `${name}: sharp canvas ${r.scale}`);
    assert.ok(r.retraces.length >= 2, `${name}: blends one retrace`);
    assert.deepEqual(r.retraces, r.retraces.map((_, k) => r.retraces[0] + k), `${name}: retraces in a row`);
    assert.ok(r.weights.every((w) => w > 0), `${name}: a retrace outside the interval`);
    // The retraces named cover the interval, whole.
    assert.ok(Math.abs(r.covered_ms - r.interval_ms) < 1e-6, `${name}: covers ${r.covered_ms} of ${r.interval_ms} ms`);
    assert.ok(r.largest <= 1, `${name}: the canvas is ${r.largest} codes from the camera's picture`);
  }
  assert.ok(result.some((r) => r.mixed), 'no compared picture mixes two different retraces');
  // Chromium advises on the records' own reading of the canvas at every frame.
  assert.deepEqual(complaints.filter((text) => !/getImageData.*willReadFrequently/.test(text)), [],
    'the console stays clean');
  assert.deepEqual(await page.evaluate(() => velox.errors), [], 'the page met no error');
  await page.close();
}

// The whole page, every file of the folder, as a server sends it with gzip -9.
async function pageWeight() {
  const files = (await readdir(webDir, { withFileTypes: true }))
    .filter((entry) => entry.isFile() && !entry.name.startsWith('.')).map((entry) => entry.name);
  let total = 0;
  for (const name of files.sort()) {
    const body = await readFile(path.join(webDir, name));
    const packed = gzipSync(body, { level: 9 }).length;
    total += packed;
    console.log(`  ${name}: ${body.length} bytes, ${packed} with gzip -9`);
  }
  console.log(`the page: ${total} bytes with gzip -9 (bound ${kPageBound_bytes})`);
  assert.ok(total <= kPageBound_bytes, `the page weighs ${total} bytes with gzip -9`);
}

const server = await serve();
const origin = `http://127.0.0.1:${server.address().port}/`;
// Chromium refuses to run as root with its sandbox on (CI runs as root); anyone else keeps it.
const sandbox = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
const browser = await chromium.launch({ executablePath: chromiumPath, args: sandbox });
try {
  await answeredYes(browser, origin);
  console.log('answer y: the pictures, the time, the music, the end: ok');
  await answeredNo(browser, origin);
  console.log('answer n: the speaker\'s music, the end, run again: ok');
  await servedBadlyOrFromDisk(browser, origin);
  const scratch = await mkdtemp(path.join(os.tmpdir(), 'velox-crt-'));
  try {
    await crtLook(browser, origin, scratch);
  } finally {
    await rm(scratch, { recursive: true, force: true });
  }
  await crtLookWithoutWebgl(origin, sandbox);
  console.log('the CRT look: WebGL against the CPU model, and sharp without WebGL: ok');
  await blendedFrames(browser, origin);
  console.log('blend: the canvas shows the camera\'s picture of each refresh interval: ok');
  await pageWeight();
} finally {
  await browser.close();
  server.close();
}
