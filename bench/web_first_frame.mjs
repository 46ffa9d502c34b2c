// The browser page's start, timed in Debian's Chromium, headless: RUNS fresh pages, each
// served locally and answered Y half a second after its prompt appears; for each, the time
// from the navigation to the prompt, and from the answer (the program taking the key) to the
// first picture of the title screen on the canvas. Prints each run and the spread.
//
// PLAYWRIGHT_CORE_DIR=build-web/npm/node_modules/playwright-core \
//   node bench/web_first_frame.mjs [WEB_DIR] [RUNS] [CHROMIUM]
import { readFile } from 'node:fs/promises';
import http from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(path.resolve(process.env.PLAYWRIGHT_CORE_DIR, 'package.json'));
const { chromium } = require('playwright-core');
const [webDir = 'web', runs = '8', chromiumPath = '/usr/bin/chromium'] = process.argv.slice(2);
const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const kKeyWaitBegins = 5;

const server = http.createServer(async (request, response) => {
  const file = new URL(request.url, 'http://localhost').pathname.replace(/\/$/, '/index.html');
  try {
    const body = await readFile(path.join(webDir, path.normalize(file)));
    response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
    response.end(body);
  } catch {
    response.writeHead(404);
    response.end();
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const sandbox = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
const browser = await chromium.launch({ executablePath: chromiumPath, args: sandbox });
const firstFrames = [];
for (let run = 1; run <= Number(runs); run++) {
  const page = await browser.newPage({ viewport: { width: 800, height: 640 } });
  const navigated = Date.now();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction((point) => window.velox && velox.events.some((e) => e.point === point),
    kKeyWaitBegins, { polling: 10 });
  const prompt_ms = Date.now() - navigated;
  await page.waitForTimeout(500);
  await page.keyboard.press('y');
  await page.waitForFunction(() => velox.firstFrameAt_ms !== null, undefined, { polling: 10 });
  const firstFrame_ms = await page.evaluate(() => velox.firstFrameAt_ms - velox.answeredAt_ms);
  firstFrames.push(firstFrame_ms);
  console.log(`run ${run}: the prompt ${prompt_ms} ms after the navigation, the first title ` +
    `picture ${firstFrame_ms.toFixed(1)} ms after the answer`);
  await page.close();
}
firstFrames.sort((a, b) => a - b);
console.log(`first picture after the answer: least ${firstFrames[0].toFixed(1)} ms, median ` +
  `${firstFrames[firstFrames.length >> 1].toFixed(1)} ms, most ${firstFrames.at(-1).toFixed(1)} ms`);
await browser.close();
server.close();
