// The page as a file: its size, what shares arrays, what the export says, and a damaged page.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as support from './support.mjs';

let browser, dir;
before(async () => { browser = await support.launchBrowser(); dir = support.makeTempDir(); });
after(async () => { await browser.close(); fs.rmSync(dir, { recursive: true, force: true }); });

// A moving sphere; with `renumber` each frame lists its facets from another corner, so no two
// frames share a facet list although they show the same surface.
function movingSphere(name, renumber) {
  const folder = path.join(dir, name);
  fs.mkdirSync(folder);
  for (let f = 0; f < 8; ++f) {
    const { vertices, facets } = support.sphere(24, 48, 1 + 0.05 * f);
    const listed = renumber ? facets.map(([a, b, c, colour]) => (f % 3 === 0 ? [a, b, c] : f % 3 === 1 ? [b, c, a] : [c, a, b])
      .concat(colour)) : facets;
    support.writeOff(path.join(folder, `m_${f}.off`), 'OFF', vertices, listed);
  }
  return [folder];
}

test('a movie whose frames share their facets makes a smaller page', async () => {
  const shared = path.join(dir, 'shared.html'), apart = path.join(dir, 'apart.html');
  support.exportPage(shared, movingSphere('shared', false));
  support.exportPage(apart, movingSphere('apart', true));
  const sharedBytes = fs.statSync(shared).size, apartBytes = fs.statSync(apart).size;
  assert.ok(sharedBytes < apartBytes, `${sharedBytes} against ${apartBytes} bytes`);
  const movie = JSON.parse(/<script type="application\/json" id="meshreel-movie">(.*?)<\/script>/s
    .exec(fs.readFileSync(shared, 'utf8'))[1]);
  assert.equal(new Set(movie.frames.map(frame => frame.facets)).size, 1, 'one facet list for every frame');
  // both play the same pictures
  for (const page of [shared, apart]) {
    const tab = await support.openPage(browser.browser, page, 200, '#frame=8');
    assert.equal(await support.frameNumber(tab), 8);
    await tab.close();
  }
});

test('--quantize keeps positions in 16 bits, says so, and makes a smaller page', async () => {
  const files = movingSphere('quantized', false);
  const plain = path.join(dir, 'plain.html'), small = path.join(dir, 'small.html');
  support.exportPage(plain, files);
  const run = support.exportPage(small, files, ['--quantize']);
  assert.match(run.stderr, /meshreel: --quantize: positions kept in 16 bits across each frame's box, at most [0-9.e-]+ from the files' \(below the largest box side [0-9.e-]+ \/ 65535\)\n/);
  const [, error, side] = /at most ([0-9.e-]+) .* side ([0-9.e-]+) /.exec(run.stderr).map(Number);
  assert.ok(error <= side / 65535, `${error} against ${side} / 65535`);
  assert.ok(fs.statSync(small).size < fs.statSync(plain).size);
  const refused = support.runMeshreel(['--export', path.join(dir, 'f%d.png'), '--quantize', ...files]);
  assert.equal(refused.status, 100);
  assert.match(refused.stderr, /meshreel: --quantize goes with a page, an --export OUT ending in \.html\n/);
});

test('a page above 500 MB is refused with a message that names --frames and --quantize', async () => {
  // four binary frames of 8M vertices of random bits, which no compression shrinks: 512 MB
  // of base64, more than the limit, from 384 MB of files
  const folder = path.join(dir, 'huge');
  fs.mkdirSync(folder);
  const vertices = 8 << 20;
  for (let f = 0; f < 4; ++f) {
    const head = Buffer.from('OFF\n');
    const counts = Buffer.alloc(12 + 20);
    counts.writeInt32LE(vertices, 0);
    counts.writeInt32LE(1, 4);
    [3, 0, 1, 2, 4].forEach((word, i) => counts.writeInt32LE(word, 12 + 4 * i));
    const body = crypto.randomFillSync(Buffer.alloc(12 * vertices));
    const file = path.join(folder, `h_${f}.off`);
    fs.writeFileSync(file, Buffer.concat([head, counts.subarray(0, 12), body, counts.subarray(12)]));
  }
  const out = path.join(dir, 'huge.html');
  const run = support.runMeshreel(['-b', '--export', out, folder]);
  fs.rmSync(folder, { recursive: true, force: true });
  assert.equal(run.status, 20, run.stderr);
  assert.match(run.stderr, new RegExp(`meshreel: the page ${out} would be larger than 500 MB, more than a browser ` +
    'opens: export fewer frames with --frames A:B or keep positions in 16 bits with --quantize\n'));
  assert.ok(!fs.existsSync(out) && !fs.existsSync(out + '.part'));
});

test('a browser without WebGL 2 is told so in the page', async () => {
  const page = path.join(dir, 'plain.html');
  support.exportPage(page, [support.EXAMPLE_MOVIE]);
  const plain = await support.launchBrowser(['--disable-webgl']);
  try {
    const tab = await plain.browser.newPage();
    await tab.goto('file://' + page);
    await tab.waitForFunction(() => window.meshreel && window.meshreel.error, { timeout: 20000 });
    assert.equal(await tab.evaluate(() => document.querySelector('.meshreel-error[role=alert]').textContent),
      'meshreel: this page cannot show its movie: this browser gives the page no WebGL 2');
  } finally {
    await plain.close();
  }
});

function damage(page, name, change) {
  const text = fs.readFileSync(page, 'utf8');
  const damaged = path.join(dir, name + '.html');
  fs.writeFileSync(damaged, change(text));
  return damaged;
}

test('a damaged page says so in the page instead of showing a blank canvas', async () => {
  const page = path.join(dir, 'whole.html');
  support.exportPage(page, [support.EXAMPLE_MOVIE]);
  const dataStart = text => text.indexOf('id="meshreel-data">') + 'id="meshreel-data">'.length;
  const cases = [
    ['truncated base64', text => {
      const start = dataStart(text), end = text.indexOf('</script>', start);
      return text.slice(0, start + Math.floor((end - start) * 0.6)) + text.slice(end);
    }, /cut short|does not decompress|not valid base64/],
    ['a damaged first array', text => {
      const at = dataStart(text) + 40;
      return text.slice(0, at) + (text[at] === 'A' ? 'B' : 'A') + text.slice(at + 1);
    }, /does not decompress|cut short|names a vertex/],
    ['a cut description', text => text.replace(/"frames":\[/, '"frames":[{'), /description does not read/],
  ];
  for (const [name, change, reason] of cases) {
    const tab = await browser.browser.newPage();
    await tab.setViewport({ width: 400, height: 420 });
    await tab.goto('file://' + damage(page, name.replace(/ /g, '_'), change));
    await tab.waitForFunction(() => window.meshreel && window.meshreel.error, { timeout: 20000 });
    const shown = await tab.evaluate(() => document.querySelector('.meshreel-error[role=alert]').textContent);
    assert.match(shown, /^meshreel: this page cannot show its movie: /, name);
    assert.match(shown, reason, name);
    await tab.close();
  }
});
