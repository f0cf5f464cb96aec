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

// The colour legend of a LEGEND item: the page's bar shows the map's colours where the
// window's does, at its ends and middle, with its title and values beside it; without the
// item, or with --no-legend, nothing is drawn there.
test('the colour legend is drawn where the window draws it', async () => {
  const folder = path.join(dir, 'legend');
  fs.mkdirSync(folder);
  const { vertices, facets } = support.sphere(16, 32);
  support.writeOff(path.join(folder, 's.off'), 'OFF LEGEND 0.01 100 "speed" inferno log', vertices, facets);
  const inBar = (image, x, y) => [0, 1, 2].map(c => image.data[4 * (y * image.width + x) + c]);
  const near = (a, b) => a.every((c, k) => Math.abs(c - b[k]) <= 3);
  const dark = (image, x0, y0, x1, y1) => {
    let count = 0;
    for (let y = y0; y < y1; ++y) for (let x = x0; x < x1; ++x) count += Math.max(...inBar(image, x, y)) < 60 ? 1 : 0;
    return count;
  };
  for (const [options, shown] of [[[], true], [['--no-legend'], false]]) {
    const page = path.join(dir, `legend${shown ? '' : '-hidden'}.html`);
    support.exportPage(page, [folder], options);
    const window = support.exportPng(dir, [folder], 1, SIDE, options);
    const tab = await support.openPage(browser.browser, page, SIDE);
    assert.deepEqual(tab.problems, []);
    const picture = await support.scenePicture(tab, SIDE);
    support.keepPictures('legend' + (shown ? '' : ' hidden'), window, picture);
    for (const y of [318, 200, 82]) {
      const a = inBar(window, 368, y), b = inBar(picture, 368, y);
      assert.ok(near(a, b), `row ${y}: the window ${a}, the page ${b}`);
      assert.equal(near(a, support.BACKGROUND_9), !shown, `row ${y} shows the bar`);
    }
    // the title above the bar and the values left of it
    for (const [x0, y0, x1, y1] of [[320, 56, 380, 74], [330, 72, 358, 88], [330, 312, 358, 328]])
      assert.equal(dark(picture, x0, y0, x1, y1) > 0, shown, `text at ${x0}, ${y0}`);
    await tab.close();
  }
});

// Over a black surface the window's black texts show by their white outline; the page
// outlines its texts too, at 128 and 400 pixels, and nowhere but round them.
test('the labels and the legend are outlined in white over a dark surface', async () => {
  const folder = path.join(dir, 'dark');
  fs.mkdirSync(folder);
  support.writeOff(path.join(folder, 'd.off'),
    'OFF VIEW 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 LEGEND 248 352 "temperature" viridis TEXT 0.03 0.03 0.04 "t = 0.5"',
    [[0, -2, -2], [0, 2, -2], [0, 2, 2], [0, -2, 2]], [[0, 1, 2, 0], [0, 2, 3, 0]]);
  const page = path.join(dir, 'dark.html');
  support.exportPage(page, [folder]);
  for (const side of [128, 400]) {
    const window = support.exportPng(dir, [folder], 1, side);
    const tab = await support.openPage(browser.browser, page, side);
    assert.deepEqual(tab.problems, []);
    const picture = await support.scenePicture(tab, side);
    support.keepPictures(`dark ${side}`, window, picture);
    // the time label low on the left; the title and values left of and above the bar
    const boxes = { time: [0, 0.84, 0.4, 0.95], legend: [0.45, 0, 0.95, 0.85] };
    for (const [who, image] of [['window', window], ['page', picture]]) {
      const light = { time: 0, legend: 0, elsewhere: 0 };
      for (let y = 0; y < side; ++y)
        for (let x = 0; x < side; ++x) {
          const i = 4 * (y * side + x);
          if (Math.min(image.data[i], image.data[i + 1], image.data[i + 2]) < 200) continue;
          const inBox = ([x0, y0, x1, y1]) => x >= x0 * side && x < x1 * side && y >= y0 * side && y < y1 * side;
          light[inBox(boxes.time) ? 'time' : inBox(boxes.legend) ? 'legend' : 'elsewhere']++;
        }
      assert.ok(light.time > 8, `${who} ${side}: ${light.time} white pixels round the time label`);
      assert.ok(light.legend > 100, `${who} ${side}: ${light.legend} white pixels round the legend's texts`);
      assert.equal(light.elsewhere, 0, `${who} ${side}: white pixels elsewhere`);
    }
    await tab.close();
  }
});

// How soon it shows its first frame is measured by bench/page_playback.mjs, not here.
test('the example movie\'s page is under 1 MB and says its size', async () => {
  const page = path.join(dir, 'example.html');
  const run = support.exportPage(page, [support.EXAMPLE_MOVIE]);
  const bytes = fs.statSync(page).size;
  assert.ok(bytes < 1 << 20, `${bytes} bytes`);
  assert.match(run.stderr, new RegExp(`meshreel: the page ${page} is [0-9.]+ MB \\(${bytes} bytes\\)`));
});

// A legacy VTK file of triangles with a point array `v`.
function writePointFieldVtk(file, vertices, facets, values) {
  const lines = ['# vtk DataFile Version 3.0', 'field', 'ASCII', 'DATASET POLYDATA',
                 `POINTS ${vertices.length} float`, ...vertices.map(v => v.join(' ')),
                 `POLYGONS ${facets.length} ${4 * facets.length}`, ...facets.map(f => '3 ' + f.slice(0, 3).join(' ')),
                 `POINT_DATA ${vertices.length}`, 'SCALARS v float', 'LOOKUP_TABLE default',
                 values.map(x => Number.isNaN(x) ? 'nan' : String(x)).join(' ')];
  fs.writeFileSync(file, lines.join('\n') + '\n');
}

// A square of two triangles facing the eye, its corners' values given; and a sphere whose
// value runs with its height, undefined in a band.
const SQUARE = [[0, -1, -1], [0, 1, -1], [0, 1, 1], [0, -1, 1]];
const POINT_FIELD_CASES = [
  ['a square by a point field', () => [SQUARE, [[0, 1, 2], [0, 2, 3]], [0, 0.5, 1, 0.5]], ['--color-by', 'v']],
  ['a square with an undefined corner', () => [SQUARE, [[0, 1, 2], [0, 2, 3]], [0, 0.5, 1, NaN]], ['--color-by', 'v']],
  ['a square on a log scale', () => [SQUARE, [[0, 1, 2], [0, 2, 3]], [1, 10, 100, 0]],
   ['--color-by', 'v', '--log', '--colormap', 'inferno']],
  ['a sphere by its height', () => {
    const { vertices, facets } = support.sphere(12, 24);
    return [vertices, facets, vertices.map(([, , z]) => Math.abs(z - 0.3) < 0.1 ? NaN : z)];
  }, ['--color-by', 'v', '--colormap', 'coolwarm']],
];

// The colour runs across each facet in the page as in the window, pixel by pixel but for the
// facets' borders, where the two rasterizers may take a pixel each way, and the legend's text;
// and the legend has its grey swatch where a value is undefined.
for (const [name, shape, options] of POINT_FIELD_CASES) {
  test(`a point field is drawn smoothly as the window draws it: ${name}`, async () => {
    const [vertices, facets, values] = shape();
    const file = path.join(dir, name.replace(/ /g, '_') + '.vtk');
    writePointFieldVtk(file, vertices, facets, values);
    const page = file.replace(/\.vtk$/, '.html');
    support.exportPage(page, [file], options);
    const window = support.exportPng(dir, [file], 1, SIDE, options);
    const tab = await support.openPage(browser.browser, page, SIDE);
    assert.deepEqual(tab.problems, []);
    const picture = await support.scenePicture(tab, SIDE);
    support.keepPictures(name, window, picture);
    let differing = 0, covered = 0;
    const background = [0, 1, 2].map(c => window.data[c]);
    // left of the legend, whose text the two fonts draw apart
    for (let i = 0; i < SIDE * SIDE; ++i) {
      if (i % SIDE >= 325) continue;
      const p = [0, 1, 2].map(c => window.data[4 * i + c]), q = [0, 1, 2].map(c => picture.data[4 * i + c]);
      if (p.every((c, k) => c === background[k])) continue;
      covered++;
      if (p.some((c, k) => Math.abs(c - q[k]) > 3)) differing++;
    }
    assert.ok(covered > 0.2 * SIDE * SIDE && covered < 0.8 * SIDE * SIDE, `${covered} pixels drawn`);
    assert.ok(differing <= 0.01 * covered, `${differing} of ${covered} pixels differ by more than 3 / 255`);
    // the swatch: rows 332 to 344 below the bar's foot at 320
    const grey = [0, 1, 2].map(c => picture.data[4 * (338 * SIDE + 368) + c]);
    const undefinedValue = values.some(v => Number.isNaN(v) || (options.includes('--log') && !(v > 0)));
    assert.equal(grey.every(c => Math.abs(c - 128) <= 1), undefinedValue, `the swatch's pixel ${grey}`);
    await tab.close();
  });
}
