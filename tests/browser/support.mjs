// What the page tests share: the real meshreel exporting real files, a headless chromium
// opening the page, and pictures compared the way two rasterizers can agree.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { PNG } from 'pngjs';
import puppeteer from 'puppeteer-core';

export const MESHREEL = process.env.MESHREEL_BINARY;
export const EXAMPLE_MOVIE = process.env.MESHREEL_EXAMPLE_MOVIE;
const CHROMIUM = process.env.MESHREEL_CHROMIUM || '/usr/bin/chromium';

export function makeTempDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'meshreel-page-'));
}

// Runs meshreel with `args`; its exit status and what it wrote to stderr.
export function runMeshreel(args) {
  const run = spawnSync(MESHREEL, args, { encoding: 'utf8', timeout: 120000 });
  return { status: run.status, stderr: run.stderr, stdout: run.stdout };
}

export function exportPage(out, files, extra = []) {
  const run = runMeshreel(['--export', out, ...extra, ...files]);
  if (run.status !== 0) throw new Error(`meshreel failed (${run.status}): ${run.stderr}`);
  return run;
}

// meshreel's own PNG of frame `number` at `side` pixels, decoded.
export function exportPng(dir, files, number, side, extra = []) {
  const pattern = path.join(dir, `window-${number}-%d.png`);
  exportPage(pattern, files, ['--frames', `${number}:${number}`, '--size', String(side), ...extra]);
  return PNG.sync.read(fs.readFileSync(pattern.replace('%d', String(number))));
}

// A text OFF file: vertices as [x, y, z], facets as [a, b, c, colour] or with an opacity.
export function writeOff(file, header, vertices, facets, edges = []) {
  const lines = [header, `${vertices.length} ${facets.length} ${edges.length}`];
  for (const v of vertices) lines.push(v.map(x => x.toFixed(6)).join(' '));
  for (const f of facets) lines.push('3 ' + f.join(' '));
  for (const e of edges) lines.push('2 ' + e.join(' '));
  fs.writeFileSync(file, lines.join('\n') + '\n');
}

// A sphere of `rings` x `segments` facets in two colours, stretched along x by `stretch`.
export function sphere(rings, segments, stretch = 1) {
  const vertices = [], facets = [];
  for (let i = 0; i <= rings; ++i) {
    const theta = Math.PI * i / rings;
    for (let j = 0; j < segments; ++j) {
      const phi = 2 * Math.PI * j / segments;
      vertices.push([Math.sin(theta) * Math.cos(phi) * stretch, Math.sin(theta) * Math.sin(phi), Math.cos(theta)]);
    }
  }
  for (let i = 0; i < rings; ++i)
    for (let j = 0; j < segments; ++j) {
      const a = i * segments + j, b = i * segments + (j + 1) % segments;
      const c = a + segments, d = b + segments;
      facets.push([a, c, b, j < segments / 2 ? 7 : 12], [b, c, d, j < segments / 2 ? 7 : 12]);
    }
  return { vertices, facets };
}

export async function launchBrowser(extraArgs = []) {
  const profile = makeTempDir();
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM, headless: true, defaultViewport: null, timeout: 60000,
    args: ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--hide-scrollbars', '--window-size=640,480', `--user-data-dir=${profile}`, ...extraArgs],
  });
  return { browser, close: async () => { await browser.close(); fs.rmSync(profile, { recursive: true, force: true }); } };
}

// Opens the page at one size and resizes it so that its scene is `side` pixels, as a reader's
// window does; resolves once the first frame is drawn.
export async function openPage(browser, file, side, hash = '') {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', error => problems.push(error.message));
  await page.setViewport({ width: 300, height: 200 });
  await page.goto('file://' + file + hash);
  await page.waitForFunction(() => window.meshreel && (window.meshreel.error || window.meshreel.drawnFrames > 0),
    { timeout: 20000 });
  // the strip under the scene takes a twentieth of its side, rounded up to leave the side whole
  await page.setViewport({ width: side, height: Math.ceil(side * 1.05) });
  await settle(page);
  page.problems = problems;
  return page;
}

// Waits until the page has drawn what the last input asked for.
export async function settle(page) {
  await page.evaluate(() => new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done))));
  await page.evaluate(() => new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done))));
}

export async function pressKeys(page, keys) {
  for (const key of keys) await page.keyboard.type(key);
  await settle(page);
}

export async function scenePicture(page, side) {
  const shot = await page.screenshot({ clip: { x: 0, y: 0, width: side, height: side } });
  return PNG.sync.read(Buffer.from(shot));
}

export function state(page) {
  return page.evaluate(() => window.meshreel.state());
}

export function frameNumber(page) {
  return page.evaluate(() => window.meshreel.frameNumber());
}

const LINE_LEVEL = 48;

function pixel(image, i) {
  return [image.data[4 * i], image.data[4 * i + 1], image.data[4 * i + 2]];
}

// A pixel whose four neighbours differ from it by a few levels at most.
function insidePatch(image, i) {
  const x = i % image.width, y = Math.floor(i / image.width);
  if (x === 0 || y === 0 || x === image.width - 1 || y === image.height - 1) return false;
  const p = pixel(image, i);
  return [i - 1, i + 1, i - image.width, i + image.width].every(j =>
    pixel(image, j).every((c, k) => Math.abs(c - p[k]) <= 4));
}

// Pixels that are not the background, below the first `skipRows` rows (where labels stand).
function silhouette(image, background, skipRows) {
  const inside = new Uint8Array(image.width * image.height);
  for (let i = skipRows * image.width; i < inside.length; ++i) {
    const p = pixel(image, i);
    inside[i] = Math.max(...p.map((c, k) => Math.abs(c - background[k]))) > 12 ? 1 : 0;
  }
  return inside;
}

// How two pictures of the same frame agree: the share of the surface's silhouettes that
// overlaps, and for each colour region of the first picture (its pixels binned by colour,
// eight levels a channel, lines left out) the largest difference of the two pictures' mean
// colours there.
export function comparePictures(window, page, background, skipRows = 0) {
  const a = silhouette(window, background, skipRows), b = silhouette(page, background, skipRows);
  let both = 0, either = 0;
  const regions = new Map();
  for (let i = 0; i < a.length; ++i) {
    if (a[i] && b[i]) both++;
    if (a[i] || b[i]) either++;
    if (!(a[i] && b[i])) continue;
    const p = pixel(window, i), q = pixel(page, i);
    // the lines (outlines, edges, box) belong to no palette region, and rasterizers place
    // them apart: only pixels inside an even patch of both pictures count
    if (Math.max(...p) < LINE_LEVEL || Math.max(...q) < LINE_LEVEL) continue;
    if (!insidePatch(window, i) || !insidePatch(page, i)) continue;
    const key = p.map(c => c >> 5).join();
    const region = regions.get(key) || { count: 0, window: [0, 0, 0], page: [0, 0, 0] };
    region.count++;
    for (let k = 0; k < 3; ++k) { region.window[k] += p[k]; region.page[k] += q[k]; }
    regions.set(key, region);
  }
  let worstMean = 0;
  for (const region of regions.values()) {
    if (region.count < both * 0.01) continue;
    for (let k = 0; k < 3; ++k)
      worstMean = Math.max(worstMean, Math.abs(region.window[k] - region.page[k]) / region.count);
  }
  return { overlap: either ? both / either : 1, worstMean, regions: regions.size };
}

export function differingPixels(a, b) {
  let count = 0;
  for (let i = 0; i < a.data.length; i += 4)
    if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2]) count++;
  return count;
}

export const BACKGROUND_9 = [77, 204, 255];  // palette colour 9, (0.3, 0.8, 1), as 8 bits

// With MESHREEL_KEEP_PICTURES=DIR the pictures compared are written there, to be looked at.
export function keepPictures(name, ...pictures) {
  const keep = process.env.MESHREEL_KEEP_PICTURES;
  if (!keep) return;
  pictures.forEach((picture, i) =>
    fs.writeFileSync(path.join(keep, `${name.replace(/[^a-z0-9]+/gi, '_')}-${i}.png`), PNG.sync.write(picture)));
}
