// The example movie's page in headless chromium, halted on frame 12, with outlines, as the
// README's picture. node scripts/page_screenshot.mjs MESHREEL_BINARY MOVIE OUT
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(path.resolve('tests/browser/package.json'));
const puppeteer = require('puppeteer-core');
const [meshreel, movie, out] = process.argv.slice(2);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'meshreel-shot-'));
const page = path.join(profile, 'movie.html');
execFileSync(meshreel, ['--export', page, movie], { stdio: 'ignore' });
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium', headless: true, defaultViewport: null,
  args: ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--hide-scrollbars', `--user-data-dir=${profile}`],
});
const tab = await browser.newPage();
await tab.setViewport({ width: 400, height: 420 });
await tab.goto('file://' + page + '#frame=12');
await tab.waitForFunction(() => window.meshreel && window.meshreel.drawnFrames > 0);
await tab.keyboard.type('e');
await tab.evaluate(() => new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done))));
await tab.screenshot({ path: out });
await browser.close();
fs.rmSync(profile, { recursive: true, force: true });
