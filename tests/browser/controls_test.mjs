// The page's keys, drags and control strip act as the window's do.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as support from './support.mjs';

const SIDE = 400;
let browser, dir, examplePage, spherePage, sphereFiles;
before(async () => {
  browser = await support.launchBrowser();
  dir = support.makeTempDir();
  examplePage = path.join(dir, 'example.html');
  support.exportPage(examplePage, [support.EXAMPLE_MOVIE]);
  const folder = path.join(dir, 'sphere');
  fs.mkdirSync(folder);
  for (let f = 0; f < 5; ++f) {
    const { vertices, facets } = support.sphere(12, 24, 1 + 0.1 * f);
    support.writeOff(path.join(folder, `s_${f}.off`), 'OFF TEXT 0.05 0.8 0.04 "sphere"', vertices, facets);
  }
  sphereFiles = [folder];
  spherePage = path.join(dir, 'sphere.html');
  support.exportPage(spherePage, sphereFiles);
});
after(async () => { await browser.close(); fs.rmSync(dir, { recursive: true, force: true }); });

async function openSphere(hash = '#frame=1') {
  return support.openPage(browser.browser, spherePage, SIDE, hash);
}

test('frame keys step and stop at the ends, play keys start and halt the movie', async () => {
  const tab = await openSphere();
  const steps = [
    // [keys, frame number after them]
    ['-', 1], ['+', 2], ['++', 4], ['+++', 5], ['-', 4],
  ];
  for (const [keys, number] of steps) {
    await support.pressKeys(tab, keys);
    assert.equal(await support.frameNumber(tab), number, `after ${keys}`);
    assert.equal(await tab.title(), `meshreel, frame ${String(number).padStart(4, '0')}`);
  }
  await support.pressKeys(tab, 'O');
  let s = await support.state(tab);
  assert.equal(s.movieState, 1);
  assert.equal(s.playMode, 101);
  const seen = new Set();
  for (const started = Date.now(); Date.now() - started < 10000 && seen.size < 5;) {
    seen.add(await support.frameNumber(tab));
    await new Promise(done => setTimeout(done, 30));
  }
  assert.equal(seen.size, 5, 'a looping movie shows every frame');
  await support.pressKeys(tab, 'S');
  s = await support.state(tab);
  assert.equal(s.movieState, 3);
  assert.equal(s.playMode, 100);
  const halted = await support.frameNumber(tab);
  await new Promise(done => setTimeout(done, 200));
  assert.equal(await support.frameNumber(tab), halted);
  await tab.close();
});

test('display keys change the picture as the header keywords change the window\'s', async () => {
  // [key, header of the window's picture of the same thing, and its facets' opacity]
  const cases = [['g', 'SMOOTH'], ['e', 'SHOW_EDGES'], ['b', 'BBOX'], ['T', 'OPACITY', 0.5]];
  for (const [key, keyword, opacity] of cases) {
    const folder = path.join(dir, keyword);
    fs.mkdirSync(folder);
    const { vertices, facets } = support.sphere(12, 24);
    support.writeOff(path.join(folder, 's.off'), `OFF ${keyword}`, vertices,
      opacity ? facets.map(facet => facet.concat(opacity)) : facets);
    const window = support.exportPng(dir, [folder], 1, SIDE);
    const plainFolder = path.join(dir, keyword + '-plain');
    fs.mkdirSync(plainFolder);
    support.writeOff(path.join(plainFolder, 's.off'), 'OFF', vertices, facets);
    const page = path.join(dir, keyword + '.html');
    support.exportPage(page, [plainFolder]);
    const tab = await support.openPage(browser.browser, page, SIDE);
    const before = await support.scenePicture(tab, SIDE);
    await support.pressKeys(tab, key);
    const picture = await support.scenePicture(tab, SIDE);
    assert.ok(support.differingPixels(before, picture) > 500, `${key} changes the picture`);
    const agreement = support.comparePictures(window, picture, support.BACKGROUND_9);
    assert.ok(agreement.overlap >= 0.98, `${key}: silhouettes overlap ${agreement.overlap}`);
    assert.ok(agreement.worstMean <= 3, `${key}: mean colours differ by ${agreement.worstMean} / 255`);
    await tab.close();
  }
});

test('translucency and the background cycle show as in the window', async () => {
  const tab = await openSphere();
  const opaque = await support.scenePicture(tab, SIDE);
  await support.pressKeys(tab, 'T');
  assert.equal((await support.state(tab)).translucent, 1);
  const seeThrough = await support.scenePicture(tab, SIDE);
  // half the facet colour over the background: the centre turns bluer
  const centre = 4 * (SIDE / 2 * SIDE + SIDE / 2 + 40);
  assert.ok(seeThrough.data[centre + 2] > opaque.data[centre + 2] + 20, 'the background shows through');
  await support.pressKeys(tab, 'T');
  assert.equal(support.differingPixels(opaque, await support.scenePicture(tab, SIDE)), 0);
  const corners = [];
  for (const key of ['', 'G', 'G', 'G']) {
    await support.pressKeys(tab, key);
    const picture = await support.scenePicture(tab, SIDE);
    corners.push(Array.from(picture.data.slice(4 * (SIDE * 5 + 5), 4 * (SIDE * 5 + 5) + 3)));
  }
  assert.deepEqual(corners, [[77, 204, 255], [255, 255, 255], [153, 153, 153], [77, 204, 255]]);
  await tab.close();
});

test('a drag rotates the view the way the pointer moves, and R fits it again', async () => {
  const tab = await openSphere();
  const fitted = await support.scenePicture(tab, SIDE);
  const before = await support.state(tab);
  await tab.mouse.move(200, 200);
  await tab.mouse.down();
  await tab.mouse.move(260, 200, { steps: 6 });
  await tab.mouse.up();
  await support.settle(tab);
  const after = await support.state(tab);
  // a drag 60 pixels to the right turns the view about eye axis 2 by 60 / 300 radians, the
  // front going right: row 1 (eye y, across the window) takes in model x
  const angle = 60 / 300, scale = before.viewMatrix[0];
  assert.ok(Math.abs(after.viewMatrix[0] - scale * Math.cos(angle)) < 1e-9, JSON.stringify(after.viewMatrix));
  assert.ok(Math.abs(after.viewMatrix[4] - scale * Math.sin(angle)) < 1e-9, JSON.stringify(after.viewMatrix));
  const turned = await support.scenePicture(tab, SIDE);
  assert.ok(support.differingPixels(fitted, turned) > 1000, 'the drag turned the surface');
  for (const [key, mode] of [['t', 2], ['z', 3], ['c', 4], ['l', 5], ['k', 6], ['r', 1]]) {
    await support.pressKeys(tab, key);
    assert.equal((await support.state(tab)).dragMode, mode, key);
  }
  await support.pressKeys(tab, 'R');
  assert.equal(support.differingPixels(fitted, await support.scenePicture(tab, SIDE)), 0, 'R fits the view again');
  await tab.close();
});

// Where the surface lies in a picture: its pixels' count and mean column.
function surfaceOf(picture) {
  let count = 0, columns = 0;
  for (let i = 0; i < picture.width * picture.height; ++i) {
    const [r, g, b] = picture.data.slice(4 * i, 4 * i + 3);
    if (Math.abs(r - 77) + Math.abs(g - 204) + Math.abs(b - 255) > 30) { count++; columns += i % picture.width; }
  }
  return { count, column: columns / count };
}

test('translate, scale and clip drags move the surface as in the window', async () => {
  const drag = async (tab, keys, dx) => {
    await support.pressKeys(tab, keys);
    await tab.mouse.move(200, 150);
    await tab.mouse.down();
    await tab.mouse.move(200 + dx, 150, { steps: 5 });
    await tab.mouse.up();
    await support.settle(tab);
    return surfaceOf(await support.scenePicture(tab, SIDE));
  };
  const tab = await openSphere();
  const fitted = surfaceOf(await support.scenePicture(tab, SIDE));
  // a drag to the right moves the surface left by the pointer's travel
  const moved = await drag(tab, 't', 50);
  assert.ok(Math.abs(moved.column - (fitted.column - 50)) < 1.5, `${fitted.column} to ${moved.column}`);
  assert.ok(Math.abs(moved.count - fitted.count) < fitted.count * 0.01);
  // scale: five steps of 10 pixels make it 1.02^5 times as large, its area the square of that
  await support.pressKeys(tab, 'R');
  const scaled = await drag(tab, 'z', 50);
  const expected = fitted.count * 1.02 ** 10;
  assert.ok(Math.abs(scaled.count - expected) < expected * 0.02, `${scaled.count} against ${expected} pixels`);
  // clip shift: the plane through the box's centre cuts the near half away, so the sphere's
  // inside shows; a drag moves the plane by a fifth of the pointer's travel
  await support.pressKeys(tab, 'R');
  const whole = await support.scenePicture(tab, SIDE);
  await drag(tab, 'l', 0);
  const cut = await support.scenePicture(tab, SIDE);
  assert.ok(support.differingPixels(whole, cut) > 1000, 'the plane cuts the sphere');
  const before = (await support.state(tab)).clipPlane[3];
  await drag(tab, '', 150);
  assert.ok(Math.abs((await support.state(tab)).clipPlane[3] - (before + 150 * 2.8 / SIDE / 5)) < 1e-9);
  assert.ok(support.differingPixels(cut, await support.scenePicture(tab, SIDE)) > 1000, 'the plane moved');
  await support.pressKeys(tab, 'L');
  assert.equal(support.differingPixels(whole, await support.scenePicture(tab, SIDE)), 0, 'L takes the cut away');
  await tab.close();
});

test('the strip\'s slider, step buttons and play button set the frame as in the window', async () => {
  const tab = await openSphere();
  const stripY = SIDE + SIDE * 0.025;
  const click = async fraction => {
    await tab.mouse.click(Math.round(fraction * SIDE), Math.round(stripY));
    await support.settle(tab);
  };
  // the slider frame of fraction f: (f - 0.1) / 0.85 of the five frames, counted from 1
  for (const [fraction, number] of [[0.5, 3], [0.3, 2], [0.92, 5], [0.11, 1]]) {
    await click(fraction);
    assert.equal(await support.frameNumber(tab), number, `slider at ${fraction}`);
  }
  await click(0.975);
  assert.equal(await support.frameNumber(tab), 2, 'step forward');
  await click(0.075);
  assert.equal(await support.frameNumber(tab), 1, 'step back');
  await click(0.025);
  assert.equal((await support.state(tab)).movieState, 1, 'the play button starts the movie');
  await click(0.025);
  assert.equal((await support.state(tab)).movieState, 3, 'and halts it');
  // dragging the thumb along the track
  await click(0.5);
  const thumb = (await support.state(tab)).thumbLeft + 0.025;
  await tab.mouse.move(thumb * SIDE, stripY);
  await tab.mouse.down();
  await tab.mouse.move(0.9 * SIDE, stripY, { steps: 5 });
  await tab.mouse.up();
  await support.settle(tab);
  assert.equal(await support.frameNumber(tab), 5, 'the thumb dragged to the end');
  await tab.close();
});

test('the scene stays square and follows the browser window, up to --size when given', async () => {
  const limited = path.join(dir, 'limited.html');
  support.exportPage(limited, sphereFiles, ['--size', '300']);
  // [page, browser window, the scene's side]
  const cases = [[spherePage, [500, 700], 500], [spherePage, [700, 420], 400], [limited, [500, 700], 300],
    [limited, [200, 700], 200]];
  for (const [page, [width, height], side] of cases) {
    const tab = await support.openPage(browser.browser, page, 200);
    await tab.setViewport({ width, height });
    await support.settle(tab);
    const sizes = await tab.evaluate(() => [...document.querySelectorAll('canvas, svg')].map(element => {
      const box = element.getBoundingClientRect();
      return [box.width, box.height];
    }));
    assert.deepEqual(sizes, [[side, side], [side, side], [side, side * 0.05]], `${width} x ${height}`);
    await tab.close();
  }
});

test('labels show their text where the window places them', async () => {
  const tab = await support.openPage(browser.browser, examplePage, SIDE, '#frame=1');
  const text = await tab.evaluate(() => document.querySelector('.meshreel-labels').textContent);
  assert.equal(text, 'travelling wave');
  const picture = await support.scenePicture(tab, SIDE);
  // "TEXT 0.03 0.87 0.05": from 0.03 of the width, its baseline at 0.92 of the height
  let dark = 0, darkElsewhere = 0;
  for (let y = 0; y < 60; ++y)
    for (let x = 0; x < SIDE; ++x) {
      const i = 4 * (y * SIDE + x);
      const isDark = picture.data[i] < 60 && picture.data[i + 1] < 60 && picture.data[i + 2] < 60;
      if (!isDark) continue;
      if (x >= 0.03 * SIDE - 2 && y >= 0.08 * SIDE - 24 && y <= 0.08 * SIDE + 6) dark++;
      else darkElsewhere++;
    }
  assert.ok(dark > 150, `${dark} dark pixels of the label`);
  assert.equal(darkElsewhere, 0);
  await tab.close();
});
