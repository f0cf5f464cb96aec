// The page's first frame beside meshreel's own PNG of the same frame at the same size.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as support from './support.mjs';

const SIDE = 400;
let browser, dir;
before(async () => { browser = await support.launchBrowser(); dir = support.makeTempDir(); });
after(async () => { await browser.close(); fs.rmSync(dir, { recursive: true, force: true }); });

function sphereMovie(name, header, frames = 1) {
  const folder = path.join(dir, name);
  fs.mkdirSync(folder);
  for (let f = 0; f < frames; ++f) {
    const { vertices, facets } = support.sphere(16, 32, 1 + 0.2 * f);
    support.writeOff(path.join(folder, `s_${String(f).padStart(2, '0')}.off`), header, vertices, facets);
  }
  return [folder];
}

// The example movie with `keywords` added to every file's first line.
function exampleWith(name, keywords) {
  const folder = path.join(dir, name);
  fs.mkdirSync(folder);
  for (const file of fs.readdirSync(support.EXAMPLE_MOVIE)) {
    const text = fs.readFileSync(path.join(support.EXAMPLE_MOVIE, file), 'utf8');
    fs.writeFileSync(path.join(folder, file), text.replace(/^OFF/, 'OFF ' + keywords));
  }
  return [folder];
}

// A grid of two-coloured squares lying in the plane z = 0, which the window turns to face.
function flatGrid() {
  const folder = path.join(dir, 'flat-grid');
  fs.mkdirSync(folder);
  const vertices = [], facets = [];
  for (let i = 0; i <= 8; ++i) for (let j = 0; j <= 8; ++j) vertices.push([i / 4 - 1, j / 8 - 0.5, 0]);
  for (let i = 0; i < 8; ++i)
    for (let j = 0; j < 8; ++j) {
      const a = i * 9 + j, colour = (i + j) % 2 ? 4 : 14;
      facets.push([a, a + 9, a + 1, colour], [a + 1, a + 9, a + 10, colour]);
    }
  support.writeOff(path.join(folder, 'g.off'), 'OFF', vertices, facets);
  return [folder];
}

const CASES = [
  // [name, files, options, frame number, label rows left out]
  ['the example movie', () => [support.EXAMPLE_MOVIE], [], 1, 60],
  ['the example movie later on', () => [support.EXAMPLE_MOVIE], [], 23, 60],
  ['the example movie quantized', () => [support.EXAMPLE_MOVIE], ['--quantize'], 1, 60],
  ['the example movie quantized later on', () => [support.EXAMPLE_MOVIE], ['--quantize'], 31, 60],
  ['the blended example movie with outlines', () => exampleWith('outlined', 'SHOW_EDGES'), [], 5, 60],
  ['the blended example movie smooth', () => exampleWith('smooth-example', 'SMOOTH BBOX'), [], 9, 60],
  ['a flat sphere', () => sphereMovie('flat', 'OFF'), [], 1, 0],
  ['a grid lying flat, turned to face the eye', flatGrid, [], 1, 0],
  ['a smooth sphere with outlines and its box', () => sphereMovie('smooth', 'OFF SMOOTH SHOW_EDGES BBOX'), [], 1, 0],
  ['a sphere seen through its clipping plane', () => sphereMovie('clip', 'OFF CLIP 0 1 0 0.2'), [], 1, 0],
];

for (const [name, files, options, number, skipRows] of CASES) {
  test(`the first frame drawn matches the window's picture: ${name}`, async () => {
    const movie = files();
    const page = path.join(dir, name.replace(/ /g, '_') + '.html');
    support.exportPage(page, movie, options);
    const window = support.exportPng(dir, movie, number, SIDE);
    const tab = await support.openPage(browser.browser, page, SIDE, `#frame=${number}`);
    assert.deepEqual(tab.problems, []);
    assert.equal(await support.frameNumber(tab), number);
    const picture = await support.scenePicture(tab, SIDE);
    support.keepPictures(name, window, picture);
    const agreement = support.comparePictures(window, picture, support.BACKGROUND_9, skipRows);
    assert.ok(agreement.overlap >= 0.98, `silhouettes overlap ${agreement.overlap}`);
    assert.ok(agreement.worstMean <= 3, `mean colours differ by ${agreement.worstMean} / 255`);
    // on the first frame, whose box the window fitted, a drag and "R" give the window's view again
    if (number === 1) {
      const fitted = (await support.state(tab)).viewMatrix;
      await tab.mouse.move(200, 200);
      await tab.mouse.down();
      await tab.mouse.move(240, 230, { steps: 4 });
      await tab.mouse.up();
      await support.pressKeys(tab, 'R');
      assert.deepEqual((await support.state(tab)).viewMatrix, fitted, 'R fits the view again');
    }
    await tab.close();
  });
}

// How soon it shows its first frame is measured by bench/page_playback.mjs, not here.
test('the example movie\'s page is under 1 MB and says its size', async () => {
  const page = path.join(dir, 'example.html');
  const run = support.exportPage(page, [support.EXAMPLE_MOVIE]);
  const bytes = fs.statSync(page).size;
  assert.ok(bytes < 1 << 20, `${bytes} bytes`);
  assert.match(run.stderr, new RegExp(`meshreel: the page ${page} is [0-9.]+ MB \\(${bytes} bytes\\)`));
});
