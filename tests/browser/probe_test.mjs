// Probe mode in the page: p, then a click without a drag on the surface names the nearest
// corner of the facet under the pointer, its point field's value and the step's time, beside
// it in a boxed label, as the window does.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as support from './support.mjs';

const SIDE = 400;
// A flat 3 x 3 grid of corners in z = 0, x and y 0 to 2, which the page fits to the scene's
// middle facing z: a point (x, y) is at pixel 200 + (x - 1) / 1.4 * 200 across and
// 200 - (y - 1) / 1.4 * 200 down (the fitted box's side is 2, the scene's half side 1.4).
const pixelOf = (x, y) => [200 + (x - 1) / 1.4 * 200, 200 - (y - 1) / 1.4 * 200];
const STEPS = [
  { time: '0.25', values: [12.5, 17.25, 20, 23.75, 30.125, 31, 36.5, 40, 42.3] },
  { time: '0.5', values: [50, 48.5, 46, 44.75, 41.0625, 39, 35.5, 33, 30.5] },
];

function writeGridVtk(file, values) {
  const lines = ['# vtk DataFile Version 3.0', 'grid', 'ASCII', 'DATASET POLYDATA', 'POINTS 9 float'];
  for (let j = 0; j < 3; ++j) for (let i = 0; i < 3; ++i) lines.push(`${i} ${j} 0`);
  lines.push('POLYGONS 8 32');
  for (let j = 0; j < 2; ++j)
    for (let i = 0; i < 2; ++i) {
      const a = 3 * j + i;
      lines.push(`3 ${a} ${a + 1} ${a + 4}`, `3 ${a} ${a + 4} ${a + 3}`);
    }
  lines.push('POINT_DATA 9', 'SCALARS temperature float 1', 'LOOKUP_TABLE default', values.join(' '));
  fs.writeFileSync(file, lines.join('\n') + '\n');
}

let browser, dir, series;
before(async () => {
  browser = await support.launchBrowser();
  dir = support.makeTempDir();
  const sets = STEPS.map(({ time, values }, k) => {
    writeGridVtk(path.join(dir, `grid_${k}.vtk`), values);
    return `<DataSet timestep="${time}" file="grid_${k}.vtk"/>`;
  });
  series = path.join(dir, 'grid.pvd');
  fs.writeFileSync(series, `<?xml version="1.0"?>\n<VTKFile type="Collection" version="0.1">\n<Collection>\n` +
    sets.join('\n') + '\n</Collection>\n</VTKFile>\n');
});
after(async () => { await browser.close(); fs.rmSync(dir, { recursive: true, force: true }); });

function probeText(tab) {
  return tab.evaluate(() => window.meshreel.probe());
}

async function click(tab, [x, y]) {
  await tab.mouse.click(Math.round(x), Math.round(y));
  await support.settle(tab);
}

// Pure white pixels in the box up and to the right of pixel (x, y), where the label goes.
function whiteBeside(picture, [x, y]) {
  let count = 0;
  for (let row = Math.round(y) - 30; row < Math.round(y) - 8; ++row)
    for (let column = Math.round(x) + 8; column < Math.round(x) + 120; ++column) {
      const i = 4 * (row * picture.width + column);
      if (picture.data[i] === 255 && picture.data[i + 1] === 255 && picture.data[i + 2] === 255) count++;
    }
  return count;
}

// [export options, click at point (x, y) of the grid, the text of the corner it names]
const CASES = [
  [[], [1.1, 1.15], '(1, 1, 0)  temperature 30.125  t = 0.25'],
  [[], [1.8, 1.9], '(2, 2, 0)  temperature 42.3  t = 0.25'],
  [[], [0.2, 1.7], '(0, 2, 0)  temperature 36.5  t = 0.25'],
  [['--log'], [1.9, 0.05], '(2, 0, 0)  temperature 20  t = 0.25'],
  [['--log'], [0.85, 0.2], '(1, 0, 0)  temperature 17.25  t = 0.25'],
  [['--range', '10:60'], [1.2, 0.9], '(1, 1, 0)  temperature 30.125  t = 0.25'],
  [['--no-legend'], [0.9, 1.2], '(1, 1, 0)  t = 0.25'],
];

test('a click on the surface names the nearest corner, its value and time, in a box beside it', async () => {
  for (const [options, point, expected] of CASES) {
    const page = path.join(dir, `grid${options.join('')}.html`);
    if (!fs.existsSync(page)) support.exportPage(page, [series], ['--color-by', 'temperature', ...options]);
    const tab = await support.openPage(browser.browser, page, SIDE, '#frame=0');
    const vertex = expected.match(/^\((\d), (\d), 0\)/).slice(1).map(Number);
    const before = await support.scenePicture(tab, SIDE);
    await click(tab, pixelOf(...point));
    assert.equal(await probeText(tab), null, 'no probe outside probe mode');
    await support.pressKeys(tab, 'p');
    await click(tab, pixelOf(...point));
    assert.equal(await probeText(tab), expected, `${options} at ${point}`);
    const shown = await support.scenePicture(tab, SIDE);
    support.keepPictures(`probe ${options} ${point}`, shown);
    const at = pixelOf(...vertex);
    if (at[0] < SIDE - 130 && at[1] > 40)
      assert.ok(whiteBeside(shown, at) > 400 && whiteBeside(before, at) === 0, `the label beside ${vertex}`);
    assert.deepEqual(tab.problems, []);
    await tab.close();
  }
});

test('the label goes at a click off the surface, the next frame and leaving probe mode', async () => {
  const page = path.join(dir, 'grid.html');
  support.exportPage(page, [series], ['--color-by', 'temperature']);
  const tab = await support.openPage(browser.browser, page, SIDE, '#frame=0');
  const empty = await support.scenePicture(tab, SIDE);
  await support.pressKeys(tab, 'p');
  const corner = pixelOf(1, 1);
  const probeCorner = async () => {
    await click(tab, pixelOf(1.05, 1.05));
    assert.equal(await probeText(tab), '(1, 1, 0)  temperature 30.125  t = 0.25');
    assert.ok(support.differingPixels(empty, await support.scenePicture(tab, SIDE)) > 400);
  };
  const steps = [
    ['a click on the background', () => click(tab, [15, 15])],
    ['leaving probe mode', () => support.pressKeys(tab, 'pp')],
    ['the next frame shown', async () => { await support.pressKeys(tab, '+'); await support.pressKeys(tab, '-'); }],
  ];
  for (const [what, act] of steps) {
    await probeCorner();
    await act();
    assert.equal(await probeText(tab), null, what);
    assert.equal(support.differingPixels(empty, await support.scenePicture(tab, SIDE)), 0, what);
  }
  // on the second frame the same corner has that step's value and time
  await support.pressKeys(tab, '+');
  await click(tab, pixelOf(1.05, 1.05));
  assert.equal(await probeText(tab), '(1, 1, 0)  temperature 41.0625  t = 0.5');
  // a drag turns the view and probes nothing
  await support.pressKeys(tab, '-');
  await tab.mouse.move(200, 200);
  await tab.mouse.down();
  await tab.mouse.move(230, 200, { steps: 3 });
  await tab.mouse.up();
  await support.settle(tab);
  assert.equal(await probeText(tab), null, 'a drag');
  assert.deepEqual(tab.problems, []);
  await tab.close();
});

// Frame 0 flat, so that the page faces z; frame 1 puts a square in front of part of it and
// one behind, drawn in frame 0's view: the click names a corner of the nearest.
test('a frame of its own colours gives the corner\'s position alone, of the facet in front', async () => {
  const folder = path.join(dir, 'plain');
  fs.mkdirSync(folder);
  const square = (z, side) => [[0, 0, z], [side, 0, z], [side, side, z], [0, side, z]];
  const facets = count => Array.from({ length: count }, (_, k) => [[4 * k, 4 * k + 1, 4 * k + 2, 7], [4 * k, 4 * k + 2, 4 * k + 3, 7]]).flat();
  support.writeOff(path.join(folder, 'plain_0.off'), 'OFF', square(0, 2), facets(1));
  support.writeOff(path.join(folder, 'plain_1.off'), 'OFF', [...square(-0.5, 2), ...square(0, 2), ...square(0.5, 1)], facets(3));
  const page = path.join(dir, 'plain.html');
  support.exportPage(page, [folder]);
  const tab = await support.openPage(browser.browser, page, SIDE);
  await support.pressKeys(tab, 'p');
  await click(tab, pixelOf(1.7, 0.4));
  assert.equal(await probeText(tab), '(2, 0, 0)');
  await support.pressKeys(tab, '+');
  await click(tab, pixelOf(0.3, 0.2));
  assert.equal(await probeText(tab), '(0, 0, 0.5)');
  await click(tab, pixelOf(1.7, 0.4));
  assert.equal(await probeText(tab), '(2, 0, 0)');
  await tab.close();
});
