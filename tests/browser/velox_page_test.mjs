// The browser build in a real browser: Debian's Chromium, headless, driven by playwright-core.
// Loads web/ from a local static server, answers the prompt, compares the graphics screen at
// known passes with the native program's --capture PNGs of the same passes (exactly, and
// again as the canvas shows both through its scaler), times 700 passes on the page's clock,
// checks that the music is not silence for both answers, and that the intro's end (a key,
// the fade, the farewell) comes with no error in the browser's console.
//
// node velox_page_test.mjs WEB_DIR NATIVE_CAPTURE_DIR [CHROMIUM]
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(process.env.PLAYWRIGHT_CORE_DIR
  ? path.resolve(process.env.PLAYWRIGHT_CORE_DIR, 'package.json') : import.meta.url);
const { chromium } = require('playwright-core');

const [webDir, nativeDir, chromiumPath = '/usr/bin/chromium'] = process.argv.slice(2);
const kRefreshRate_Hz = 25175000 / (800 * 449);
const kTimedPasses = 700;
const kComparedPasses = [1, 100, 350, 700];
const kTimingTolerance = 0.005;
const kFirstFrameGoal_ms = 300;
const kProbe = { PassStart: 1, PassEnd: 2, FadePassEnd: 3, KeyTaken: 4, KeyWaitBegins: 5, TextWaitBegins: 6 };
const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png' };

// Any static server does; this one serves the page at / and the native captures at /native/.
function serve() {
  const server = http.createServer(async (request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let file = url.pathname === '/' ? '/index.html' : url.pathname;
    const root = file.startsWith('/native/') ? nativeDir : webDir;
    if (file.startsWith('/native/')) file = file.slice('/native'.length);
    try {
      const body = await readFile(path.join(root, path.normalize(file)));
      response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const waitFor = (page, predicate, arg, timeout = 60000) =>
  page.waitForFunction(predicate, arg, { timeout, polling: 50 });

async function openPage(browser, origin, query = '') {
  const page = await browser.newPage({ viewport: { width: 800, height: 640 } });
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
  assert.deepEqual(complaints, [], 'the console stays clean');
  assert.deepEqual(await page.evaluate(() => velox.errors), [], 'the page met no error');
  await page.close();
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
  console.log('answer n: the speaker\'s music and the end: ok');
} finally {
  await browser.close();
  server.close();
}
