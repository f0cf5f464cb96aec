// The player: lays the page out, decodes the first frame, draws whenever something changed
// and plays the movie at the pace of its frame delay.
'use strict';

// Text heights in pixels at which the window changes font, and the fonts it uses between.
const LABEL_FONTS = [
  [8, null], [11, '9px Helvetica, Arial, sans-serif'], [13, '11px Helvetica, Arial, sans-serif'],
  [20, '16px Helvetica, Arial, sans-serif'], [25.0000001, '20px "Times New Roman", Times, serif'],
];
const BITMAP_LINE_STEP = 18;  // pixels between the lines of a text in a bitmap font

function startState(movie) {
  const s = movie.state;
  const palette = [];
  for (let i = 0; i < 16; ++i) palette.push(s.palette.slice(4 * i, 4 * i + 4));
  return {
    ...s, palette, frameCount: movie.frames.length, currentFrame: 0, dragMode: DRAG_ROTATE,
    defaultDragMode: DRAG_ROTATE, buttonState: 1, panelArmed: false, pressX: 0, pressY: 0,
    thumbLeft: SLIDER_LEFT, thumbRight: SLIDER_RIGHT, box: [1e30, 1e30, 1e30, -1e30, -1e30, -1e30],
    pressStill: false, probeMode: false, probe: null,
  };
}

// The scene's side: as large as the browser window holds with the strip under it, up to the
// export's --size when it was given.
function pageSide(largest) {
  const fits = Math.floor(Math.min(window.innerWidth, window.innerHeight / (1 + STRIP_HEIGHT)) + 1e-6);
  return Math.max(16, largest > 0 ? Math.min(largest, fits) : fits);
}

function element(tag, className, parent, namespace) {
  const made = namespace ? document.createElementNS(namespace, tag) : document.createElement(tag);
  if (className) made.setAttribute('class', className);
  parent.appendChild(made);
  return made;
}

function showDamage(root, error) {
  root.textContent = '';
  const message = element('div', 'meshreel-error', root);
  message.setAttribute('role', 'alert');
  message.textContent = 'meshreel: this page cannot show its movie: ' +
    (error instanceof DamagedPage ? error.message : 'the player failed (' + error.message + ')');
  window.meshreel.error = message.textContent;
}

// The inverse transpose of the view's upper 3 x 3, column by column for WebGL: the view's
// cofactors over its determinant.
function normalMatrixOf(m) {
  const a = (i, j) => m[4 * i + j];
  const cofactor = (i, j) => {
    const r1 = (i + 1) % 3, r2 = (i + 2) % 3, c1 = (j + 1) % 3, c2 = (j + 2) % 3;
    return a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
  };
  const det = a(0, 0) * cofactor(0, 0) + a(0, 1) * cofactor(0, 1) + a(0, 2) * cofactor(0, 2);
  const result = new Float32Array(9);
  for (let i = 0; i < 3; ++i) for (let j = 0; j < 3; ++j) result[3 * j + i] = det ? cofactor(i, j) / det : 0;
  return result;
}

function viewColumns(m) {
  const columns = new Float32Array(16);
  for (let i = 0; i < 4; ++i) for (let j = 0; j < 4; ++j) columns[4 * j + i] = m[4 * i + j];
  return columns;
}

// Facets far from the viewer first: by the sum of their corners' eye depths, sorted on the
// keys' bits in two passes of 16 bits.
function sortBackToFront(frame, m, scratch) {
  const count = frame.record.facetCount, p = frame.positions, f = frame.facets;
  if (!scratch.keys || scratch.keys.length < count) {
    scratch.keys = new Float32Array(count);
    scratch.order = new Uint32Array(count);
    scratch.other = new Uint32Array(count);
    scratch.counts = new Uint32Array(65537);
  }
  const keys = scratch.keys, bits = new Uint32Array(keys.buffer);
  for (let i = 0; i < count; ++i) {
    let key = 0;
    for (let k = 0; k < 3; ++k) {
      const v = 3 * f[3 * i + k];
      key += m[0] * p[v] + m[1] * p[v + 1] + m[2] * p[v + 2];
    }
    keys[i] = key;
    // the bits of a float made to sort as unsigned numbers; not a number sorts last
    const b = bits[i];
    bits[i] = b & 0x80000000 ? ~b >>> 0 : (b | 0x80000000) >>> 0;
  }
  let from = scratch.other, to = scratch.order;
  for (let i = 0; i < count; ++i) from[i] = i;
  for (const shift of [0, 16]) {
    const counts = scratch.counts.fill(0);
    for (let i = 0; i < count; ++i) counts[((bits[from[i]] >>> shift) & 0xffff) + 1]++;
    for (let d = 1; d <= 65536; ++d) counts[d] += counts[d - 1];
    for (let i = 0; i < count; ++i) to[counts[(bits[from[i]] >>> shift) & 0xffff]++] = from[i];
    [from, to] = [to, from];
  }
  return from;
}

// A number as C's "%.<precision>g" writes it: no trailing zeros, an exponent of two digits or
// more below 1e-4 and from 10^precision on.
function formatGeneral(value, precision) {
  if (value === 0 || !Number.isFinite(value)) return String(value);
  const exponent = Math.floor(Math.log10(Math.abs(Number(value.toPrecision(precision)))));
  const trim = digits => digits.includes('.') ? digits.replace(/0+$/, '').replace(/\.$/, '') : digits;
  if (exponent >= -4 && exponent < precision) return trim(value.toPrecision(precision));
  const [mantissa, power] = value.toExponential(precision - 1).split('e');
  const sign = power[0] === '-' ? '-' : '+';
  return trim(mantissa) + 'e' + sign + power.replace(/^[+-]/, '').padStart(2, '0');
}

// Texts in black with a one-pixel white outline, as the window draws its labels and legend so
// that they read over any colour: every text one pixel off in each of the eight directions in
// white, then every text in black where it is, so that no outline covers another's glyphs.
// Each text is [text, x, y, font, align].
const OUTLINE_OFFSETS = [[-1, -1], [0, -1], [1, -1], [-1, 0], [1, 0], [-1, 1], [0, 1], [1, 1]];

function fillOutlinedTexts(context, texts) {
  const fill = (dx, dy) => {
    for (const [text, x, y, font, align] of texts) {
      context.font = font;
      context.textAlign = align;
      context.fillText(text, x + dx, y + dy);
    }
  };
  context.fillStyle = 'white';
  for (const [dx, dy] of OUTLINE_OFFSETS) fill(dx, dy);
  context.fillStyle = 'black';
  fill(0, 0);
  context.textAlign = 'left';
}

// The fonts the window's legend takes by the window's size, and the height of their digits.
const LEGEND_FONTS = [
  [700, '16px Helvetica, Arial, sans-serif', 13], [300, '11px Helvetica, Arial, sans-serif', 9],
  [0, '9px Helvetica, Arial, sans-serif', 7],
];

// The LEGEND item's bar at the right side, its title above and five values beside it, where
// the window draws them (window fractions from the bottom: 0.2 to 0.8 high, 0.90 to 0.94 across).
function drawLegend(context, legend, side) {
  if (!legend) return;
  const [, font, digits] = LEGEND_FONTS.find(([least]) => side >= least);
  const left = 0.90 * side, right = 0.94 * side, top = 0.2 * side, bottom = 0.8 * side;
  const steps = legend.colors.length / 3 - 1;
  const gradient = context.createLinearGradient(0, bottom, 0, top);
  for (let k = 0; k <= steps; ++k) {
    const [r, g, b] = legend.colors.slice(3 * k, 3 * k + 3).map(c => Math.round(c * 255));
    gradient.addColorStop(k / steps, `rgb(${r},${g},${b})`);
  }
  context.fillStyle = gradient;
  context.fillRect(left, top, right - left, bottom - top);
  context.strokeStyle = 'black';
  context.lineWidth = 1;
  context.strokeRect(Math.round(left) + 0.5, Math.round(top) + 0.5, Math.round(right - left), Math.round(bottom - top));
  context.fillStyle = 'black';
  const texts = [];
  const [low, high] = legend.ends;
  for (let k = 0; k < 5; ++k) {
    const value = legend.log ? low * Math.pow(high / low, k / 4) : low + k / 4 * (high - low);
    const y = bottom - k / 4 * (bottom - top);
    texts.push([formatGeneral(value, 4), left - 4, y + (digits - 1) / 2, font, 'right']);
    context.fillRect(left, Math.round(y) - 0.5, 3, 1);  // a tick into the bar
  }
  context.font = font;
  const titleLeft = context.measureText(legend.title).width > right;
  texts.push([legend.title, titleLeft ? 0 : right, top - (digits - 1), font, titleLeft ? 'left' : 'right']);
  if (legend.undefined) texts.push(drawUndefinedSwatch(context, left, right, bottom, digits, side, font));
  fillOutlinedTexts(context, texts);
}

// Below the bar, when some values are undefined: a box of their grey, 0.03 of the side high
// and as far below the bar; returns its label NaN, placed as a value is, to be outlined with
// the legend's other texts.
function drawUndefinedSwatch(context, left, right, barBottom, digits, side, font) {
  const top = barBottom + 0.03 * side, bottom = top + 0.03 * side;
  context.fillStyle = 'rgb(128,128,128)';
  context.fillRect(left, top, right - left, bottom - top);
  context.strokeStyle = 'black';
  context.strokeRect(Math.round(left) + 0.5, Math.round(top) + 0.5, Math.round(right - left), Math.round(bottom - top));
  return ['NaN', left - 4, (top + bottom) / 2 + (digits - 1) / 2, font, 'right'];
}

function drawLabels(context, labelsElement, frame, side, legend) {
  context.clearRect(0, 0, side, side);
  drawLegend(context, legend, side);
  context.textBaseline = 'alphabetic';
  const texts = [], lines = [];
  for (const label of frame.record.labels) {
    const p = side * label.size;
    const choice = LABEL_FONTS.find(([limit]) => p < limit);
    const bitmap = p >= 8 && p <= 25;
    const font = bitmap ? choice[1] : `${Math.max(1, p).toFixed(1)}px "DejaVu Sans Mono", monospace`;
    const step = bitmap ? BITMAP_LINE_STEP : 1.3 * label.size * side;
    const x = label.x * side, baseline = (1 - label.y - STRIP_HEIGHT) * side;
    if (p > 0) label.text.split('\n').forEach((line, k) => lines.push([line, x, baseline + k * step, font, 'left']));
    texts.push(label.text);
  }
  fillOutlinedTexts(context, lines);
  labelsElement.textContent = texts.join('\n');
}

// An address ending in #frame=N opens the page halted on frame N, as the title numbers it,
// so that a link can point at one picture of the movie.
function openAtFrameOfAddress(viewer, movie) {
  const asked = /^#frame=(\d+)$/.exec(window.location.hash);
  if (!asked) return;
  const index = movie.frames.findIndex(frame => frame.number === Number(asked[1]));
  if (index < 0) return;
  viewer.currentFrame = index;
  viewer.movieState = MOVIE_HALTED;
}

function startPlayer() {
  const root = document.getElementById('meshreel-player');
  window.meshreel = { error: null, drawnFrames: 0, ready: null };
  let movie, text;
  try {
    ({ movie, text } = readMovieDescription());
  } catch (error) {
    showDamage(root, error);
    return;
  }
  const viewer = startState(movie);
  openAtFrameOfAddress(viewer, movie);
  const store = makeFrameStore(movie, text);
  const stage = element('div', 'meshreel-stage', root);
  const canvas = element('canvas', 'meshreel-scene', stage);
  const overlay = element('canvas', 'meshreel-labels', stage);
  const strip = element('svg', 'meshreel-strip', root, 'http://www.w3.org/2000/svg');
  strip.setAttribute('viewBox', `0 0 1 ${STRIP_HEIGHT}`);
  strip.setAttribute('preserveAspectRatio', 'none');
  const labelContext = overlay.getContext('2d');
  let drawing;
  try {
    drawing = createSceneDrawing(canvas);
  } catch (error) {
    showDamage(root, error);
    return;
  }
  if (!drawing) {
    showDamage(root, new DamagedPage('this browser gives the page no WebGL 2'));
    return;
  }

  let side = 0, wanted = true, failed = false, lastShownMs = -Infinity, drawnFrame = -1;
  const sorting = { scratch: {}, key: null, order: null, stamp: 0 };
  const fail = error => {
    if (failed) return;
    failed = true;
    showDamage(root, error);
  };

  function layOut() {
    side = pageSide(viewer.largestSide);
    const pixels = Math.round(side * (window.devicePixelRatio || 1));
    for (const c of [canvas, overlay]) {
      c.width = c.height = pixels;
      c.style.width = c.style.height = side + 'px';
    }
    stage.style.width = stage.style.height = side + 'px';
    strip.style.width = side + 'px';
    strip.style.height = side * STRIP_HEIGHT + 'px';
    strip.style.strokeWidth = Math.max(1, Math.floor(side / 200)) + 'px';
    wanted = true;
  }

  function sceneOf(frame) {
    const record = frame.record;
    const blended = viewer.translucent !== 0 ||
      ((record.opacity || record.translucentColour) && viewer.useOpacity !== 0);
    const m = viewer.viewMatrix;
    let order = null;
    if (blended) {
      const key = [record.number, m[0], m[1], m[2]].join();
      if (sorting.key !== key) {
        sorting.order = sortBackToFront(frame, m, sorting.scratch);
        sorting.key = key;
        sorting.stamp++;
      }
      order = sorting.order;
    }
    const smooth = viewer.smoothShading === 1;
    if (smooth && !frame.normals) frame.normals = computeVertexNormals(frame);
    return {
      viewColumns: viewColumns(m), normalMatrix: normalMatrixOf(m), clipPlane: viewer.clipPlane,
      clipEnabled: viewer.clipEnabled !== 0, blended, order, orderStamp: blended ? sorting.stamp : -1, smooth,
      translucent: viewer.translucent !== 0, showFacets: viewer.showFacets === 1, showEdges: viewer.showEdges === 1,
      showBoundingBox: viewer.showBoundingBox === 1, box: viewer.box, edgeWidth: viewer.edgeWidth,
      edgeDepthOffset: viewer.edgeDepthOffset, palette: viewer.palette, fieldTextures: viewer.fieldTextures,
      background: viewer.palette[viewer.backgroundColor] || viewer.palette[9],
    };
  }

  function widenBox(frame) {
    const b = frame.record.box, box = viewer.box;
    for (let axis = 0; axis < 3; ++axis) {
      box[axis] = Math.min(box[axis], b[axis]);
      box[axis + 3] = Math.max(box[axis + 3], b[axis + 3]);
    }
  }

  // Draws the current frame when it is decoded; asks for it and waits otherwise.
  function redraw(now) {
    viewer.currentFrame = Math.max(0, Math.min(viewer.frameCount - 1, viewer.currentFrame));
    const frame = store.frames[viewer.currentFrame];
    if (!frame) {
      store.request(viewer.currentFrame).then(() => { wanted = true; }, fail);
      return false;
    }
    widenBox(frame);
    // a probe's finding goes when another frame is shown
    if (viewer.probe && viewer.probe.frame !== viewer.currentFrame) viewer.probe = null;
    drawing.drawScene(frame, sceneOf(frame));
    drawLabels(labelContext, overlay, frame, overlay.width, viewer.legend);
    drawProbeLabel(labelContext, viewer, overlay.width);
    drawStrip(strip, viewer);
    document.title = 'meshreel, frame ' + String(frame.record.number).padStart(4, '0');
    wanted = false;
    drawnFrame = viewer.currentFrame;
    window.meshreel.drawnFrames++;
    if (viewer.movieState === MOVIE_RUNNING) lastShownMs = now;
    return true;
  }

  function tick(now) {
    if (failed) return;
    requestAnimationFrame(tick);
    // a running movie moves on once its frame was shown and the delay has passed
    if (viewer.movieState === MOVIE_RUNNING && drawnFrame === viewer.currentFrame &&
        now - lastShownMs >= viewer.frameDelayMs && advanceMovie(viewer)) wanted = true;
    if (!wanted) return;
    try {
      redraw(now);
    } catch (error) {
      fail(error);
    }
  }

  function position(event) {
    const rect = root.getBoundingClientRect();
    return [Math.round(event.clientX - rect.left), Math.round(event.clientY - rect.top)];
  }
  root.addEventListener('pointerdown', event => {
    if (event.button !== 0) return;
    root.setPointerCapture(event.pointerId);
    const [x, y] = position(event);
    if (handleButton(viewer, true, x, y, side)) wanted = true;
    event.preventDefault();
  });
  root.addEventListener('pointermove', event => {
    const [x, y] = position(event);
    const held = (event.buttons & 1) !== 0;
    if (!held && viewer.buttonState === 0) return;
    if (handleMotion(viewer, x, y, side)) wanted = true;
  });
  root.addEventListener('pointerup', event => {
    if (event.button !== 0) return;
    const [x, y] = position(event);
    const click = viewer.pressStill && y <= side;
    if (handleButton(viewer, false, x, y, side)) wanted = true;
    const frame = store.frames[viewer.currentFrame];
    if (click && viewer.probeMode && frame) {
      probeAtPixel(viewer, frame, x, y, side);
      wanted = true;
    }
  });
  document.addEventListener('keydown', event => {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    const command = COMMANDS[event.key];
    if (!command) return;
    command(viewer);
    wanted = true;
    event.preventDefault();
  });
  window.addEventListener('resize', layOut);

  window.meshreel.state = () => JSON.parse(JSON.stringify({ ...viewer, palette: undefined }));
  window.meshreel.frameNumber = () => movie.frames[viewer.currentFrame].number;
  window.meshreel.decodedFrames = () => store.frames.filter(Boolean).length;
  window.meshreel.probe = () => viewer.probe && viewer.probe.text;
  layOut();
  window.meshreel.ready = store.request(0).then(() => {
    requestAnimationFrame(tick);
    store.decodeAll(fail);
  }, fail);
}

startPlayer();
