// The exported page's figures: the example movie's page, its size and how soon it shows its
// first frame; the page's size for a 100-frame movie of 100 352 triangles a frame, with and
// without a shared facet list and --quantize, and how fast headless chromium plays it.
// Run by scripts/bench-page.sh; never part of ctest.
// node bench/page_playback.mjs MESHREEL_BINARY WORK_DIR [FRAMES] [EXAMPLE_MOVIE]
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';

const require = createRequire(path.resolve('tests/browser/package.json'));
const puppeteer = require('puppeteer-core');
const [meshreel, work, frameArgument, exampleMovie] = process.argv.slice(2);
const FRAMES = Number(frameArgument || 100);
const GRID = 225;  // vertices a side: 224 x 224 x 2 = 100 352 triangles

// A rippling height field; with `renumber` each frame lists its facets from another place
// in the list, so that no two frames share a facet list.
function writeMovie(folder, renumber) {
  fs.mkdirSync(folder, { recursive: true });
  for (let f = 0; f < FRAMES; ++f) {
    const lines = [`OFF${f === 0 ? ' LOOP' : ''}`, `${GRID * GRID} ${2 * (GRID - 1) * (GRID - 1)} 0`];
    for (let i = 0; i < GRID; ++i)
      for (let j = 0; j < GRID; ++j) {
        const y = i / (GRID - 1) * 2 - 1, z = j / (GRID - 1) * 2 - 1;
        const x = 0.2 * Math.sin(6 * y + 0.2 * f) * Math.cos(4 * z);
        lines.push(`${x.toFixed(5)} ${y.toFixed(5)} ${z.toFixed(5)}`);
      }
    const facets = [];
    for (let i = 0; i < GRID - 1; ++i)
      for (let j = 0; j < GRID - 1; ++j) {
        const a = i * GRID + j, b = a + 1, c = a + GRID, d = c + 1, colour = 1 + ((i >> 4) + (j >> 4)) % 14;
        facets.push(`3 ${a} ${b} ${c} ${colour}`, `3 ${b} ${d} ${c} ${colour}`);
      }
    const start = renumber ? f * 997 % facets.length : 0;
    lines.push(...facets.slice(start), ...facets.slice(0, start));
    fs.writeFileSync(path.join(folder, `frame_${String(f).padStart(3, '0')}.off`), lines.join('\n') + '\n');
  }
}

function exportPage(out, folder, extra) {
  const run = spawnSync(meshreel, ['--export', out, ...extra, folder], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(run.stderr);
  return fs.statSync(out).size;
}

async function openBrowser() {
  const profile = fs.mkdtempSync(path.join(work, 'profile-'));
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium', headless: true, defaultViewport: null,
    args: ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--hide-scrollbars', `--user-data-dir=${profile}`],
  });
  return { browser, close: async () => { await browser.close(); fs.rmSync(profile, { recursive: true, force: true }); } };
}

// Milliseconds from asking for the page to its first frame drawn, and the page's tab.
async function openPage(browser, page, side) {
  const tab = await browser.newPage();
  await tab.setViewport({ width: side, height: Math.round(side * 1.05) });
  const opened = Date.now();
  await tab.goto('file://' + page);
  await tab.waitForFunction(() => window.meshreel && window.meshreel.drawnFrames > 0, { timeout: 60000, polling: 5 });
  return { tab, firstFrameMs: Date.now() - opened };
}

async function playbackRate(page, seconds) {
  const { browser, close } = await openBrowser();
  const { tab, firstFrameMs } = await openPage(browser, page, 800);
  // every frame decoded before the clock starts, and the frame delay down to 1 ms
  await tab.waitForFunction(() => window.meshreel.decodedFrames() === window.meshreel.state().frameCount,
    { timeout: 600000 });
  for (let i = 0; i < 6; ++i) await tab.keyboard.type('m');
  const start = await tab.evaluate(() => [performance.now(), window.meshreel.drawnFrames]);
  await new Promise(done => setTimeout(done, seconds * 1000));
  const end = await tab.evaluate(() => [performance.now(), window.meshreel.drawnFrames]);
  await close();
  return { firstFrameMs, framesPerSecond: (end[1] - start[1]) / ((end[0] - start[0]) / 1000) };
}

if (exampleMovie) {
  const page = path.join(work, 'example.html');
  const bytes = exportPage(page, exampleMovie, []);
  const { browser, close } = await openBrowser();
  const times = [];
  for (let i = 0; i < 5; ++i) {
    const { tab, firstFrameMs } = await openPage(browser, page, 400);
    times.push(firstFrameMs);
    await tab.close();
  }
  await close();
  console.log(`the example's page: ${(bytes / (1 << 20)).toFixed(2)} MB, first frame after ${times.join(', ')} ms`);
}

const shared = path.join(work, 'shared'), apart = path.join(work, 'apart');
writeMovie(shared, false);
writeMovie(apart, true);
const pages = [
  ['shared facets', shared, []], ['shared facets, --quantize', shared, ['--quantize']],
  ['a facet list a frame', apart, []], ['a facet list a frame, --quantize', apart, ['--quantize']],
];
console.log(`${FRAMES} frames of ${2 * (GRID - 1) * (GRID - 1)} triangles`);
for (const [name, folder, extra] of pages) {
  const out = path.join(work, name.replace(/[^a-z]+/g, '_') + '.html');
  const bytes = exportPage(out, folder, extra);
  console.log(`page, ${name}: ${(bytes / (1 << 20)).toFixed(1)} MB`);
  if (folder === shared) {
    const { firstFrameMs, framesPerSecond } = await playbackRate(out, 10);
    console.log(`  playback at 800 x 800 in headless chromium: ${framesPerSecond.toFixed(1)} frames a second` +
      ` (first frame after ${firstFrameMs} ms)`);
  }
}
