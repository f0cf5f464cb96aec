// The window's controls in the page: its one-letter commands, the left-button drags in the
// scene and the control strip under it, and playback, all acting on one state record.
'use strict';

const MOVIE_RUNNING = 1, MOVIE_HALTED = 3;
const PLAY_FORWARD = 100, PLAY_LOOP = 101, PLAY_CYCLE = 102;
const CYCLE_FORWARD = 201, CYCLE_BACKWARD = 202;
const DRAG_ROTATE = 1, DRAG_TRANSLATE = 2, DRAG_SCALE = 3, DRAG_SPIN = 4, DRAG_CLIP_SHIFT = 5,
  DRAG_CLIP_ROTATE = 6, DRAG_SLIDER = 7, DRAG_PLAY_BUTTON = 8, DRAG_STEP_BACK = 9, DRAG_STEP_FORWARD = 10;
const STRIP_HEIGHT = 0.05, SLIDER_LEFT = 0.1, SLIDER_RIGHT = 0.95;
const SLIDER_TRACK_WIDTH = SLIDER_RIGHT - SLIDER_LEFT;
const THUMB_TRAVEL = SLIDER_RIGHT - SLIDER_LEFT - STRIP_HEIGHT;
const BACKGROUND_CYCLE = { 9: 15, 15: 7, 7: 9 };
const TURN_FACE_Y = 1, TURN_FACE_Z = 2;

// Matrices are 16 numbers row by row acting on column vectors, as the window keeps them.
function multiplyMatrices(left, right) {
  const result = new Array(16);
  for (let i = 0; i < 4; ++i)
    for (let j = 0; j < 4; ++j) {
      let sum = 0;
      for (let k = 0; k < 4; ++k) sum += left[4 * i + k] * right[4 * k + j];
      result[4 * i + j] = sum;
    }
  return result;
}

function leftMultiplyView(viewer, q) {
  viewer.viewMatrix = multiplyMatrices(q, viewer.viewMatrix);
}

function identity() {
  return [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
}

// The fitted matrix's rows put in the turned order the window chose for a flat frame 0:
// facing y, the eye looks from -y with x across and z up; facing z, from +z with x across and
// y up.
function turnFittedView(m, turn) {
  if (turn !== TURN_FACE_Y && turn !== TURN_FACE_Z) return;
  const rows = [m.slice(0, 4), m.slice(4, 8), m.slice(8, 12)];
  const depthRow = turn === TURN_FACE_Y ? 1 : 2, upRow = turn === TURN_FACE_Y ? 2 : 1;
  const depthSign = turn === TURN_FACE_Y ? -1 : 1;
  for (let j = 0; j < 4; ++j) {
    m[j] = depthSign * rows[depthRow][j];
    m[4 + j] = rows[0][j];
    m[8 + j] = rows[upRow][j];
  }
}

// The view fitted to the box of the frames shown so far: its centre at the origin and its
// longest side 2, turned as the window turned it; the clipping plane back to the header's, or
// through the box's centre.
function fitView(viewer) {
  const box = viewer.box;
  const dx = box[3] - box[0], dy = box[4] - box[1], dz = box[5] - box[2];
  let extent = dz;
  if (dy > extent) extent = dy;
  if (dx > extent) extent = dx;
  const centre = [(box[0] + box[3]) * 0.5, (box[1] + box[4]) * 0.5, (box[2] + box[5]) * 0.5];
  viewer.viewMatrix = viewer.defaultViewMatrix.slice();
  if (extent !== 0) {
    const m = viewer.viewMatrix;
    m[0] = m[5] = m[10] = 2 / extent;
    m[3] = centre[0] * -2 / extent;
    m[7] = centre[1] * -2 / extent;
    m[11] = centre[2] * -2 / extent;
    turnFittedView(m, viewer.viewTurn);
  }
  if (!viewer.headerClipGiven) viewer.headerClip[3] = centre[0];
  viewer.clipPlane = viewer.headerClip.slice();
}

// A turn by sqrt(a^2 + b^2) / 300 radians about the screen axis at right angles to the drag.
function rotateViewByDrag(viewer, a, b) {
  let r = Math.sqrt(a * a + b * b) / 300;
  let theta;
  if (a !== 0) {
    theta = Math.atan(b / a);
    if (a < 0) r = -r;
  } else if (b > 0) {
    theta = Math.PI / 2;
  } else if (b < 0) {
    theta = -Math.PI / 2;
  } else {
    return;
  }
  const c = Math.cos(theta), s = Math.sin(theta);
  const u = identity(); u[5] = c; u[6] = s; u[9] = -s; u[10] = c;
  const v = identity(); v[0] = Math.cos(r); v[1] = -Math.sin(r); v[4] = Math.sin(r); v[5] = Math.cos(r);
  const w = identity(); w[5] = c; w[6] = -s; w[9] = s; w[10] = c;
  leftMultiplyView(viewer, u);
  leftMultiplyView(viewer, v);
  leftMultiplyView(viewer, w);
}

function toggleSwitch(value) {
  return value !== 1 ? 1 : 0;
}

function setDragModes(viewer, mode) {
  viewer.dragMode = viewer.defaultDragMode = mode;
}

// The commands by key; each changes the state only, and the page redraws after any key.
const COMMANDS = {
  F: v => { v.movieState = MOVIE_RUNNING; v.playMode = PLAY_FORWARD; v.cycleDirection = CYCLE_FORWARD; v.currentFrame = 0; },
  O: v => { v.movieState = MOVIE_RUNNING; v.playMode = PLAY_LOOP; v.cycleDirection = CYCLE_FORWARD; },
  C: v => { v.movieState = MOVIE_RUNNING; v.playMode = PLAY_CYCLE; },
  S: v => { v.movieState = MOVIE_HALTED; v.playMode = PLAY_FORWARD; },
  m: v => { if (v.frameDelayMs > 1) v.frameDelayMs = Math.floor(v.frameDelayMs / 2); },
  n: v => { v.frameDelayMs = Math.min(2 * v.frameDelayMs, 2147483647); },
  r: v => setDragModes(v, DRAG_ROTATE),
  t: v => setDragModes(v, DRAG_TRANSLATE),
  c: v => setDragModes(v, DRAG_SPIN),
  z: v => setDragModes(v, DRAG_SCALE),
  l: v => { v.clipEnabled = 1; setDragModes(v, DRAG_CLIP_SHIFT); },
  k: v => { v.clipEnabled = 1; setDragModes(v, DRAG_CLIP_ROTATE); },
  L: v => { v.clipEnabled = 0; setDragModes(v, DRAG_ROTATE); },
  '+': v => { if (v.currentFrame < v.frameCount - 1) v.currentFrame += 1; },
  '-': v => { if (v.currentFrame > 0) v.currentFrame -= 1; },
  b: v => { v.showBoundingBox = toggleSwitch(v.showBoundingBox); },
  g: v => { v.smoothShading = toggleSwitch(v.smoothShading); },
  T: v => { v.translucent = v.translucent === 0 ? 1 : 0; },
  o: v => { v.useOpacity = v.useOpacity === 0 ? 1 : 0; },
  G: v => { v.backgroundColor = BACKGROUND_CYCLE[v.backgroundColor] ?? 9; },
  W: v => { if (v.edgeWidth < 9.9) v.edgeWidth += 0.5; },
  w: v => { if (v.edgeWidth > 0.6) v.edgeWidth -= 0.5; },
  e: v => { v.showEdges = toggleSwitch(v.showEdges); },
  f: v => { v.showFacets = toggleSwitch(v.showFacets); },
  R: v => { v.clipEnabled = 0; fitView(v); setDragModes(v, DRAG_ROTATE); },
  p: v => { v.probeMode = !v.probeMode; v.probe = null; },
};

// One step of a running movie, as the window's idle callback takes it.
function advanceMovie(viewer) {
  if (viewer.movieState !== MOVIE_RUNNING) return false;
  const last = viewer.frameCount - 1, f = viewer.currentFrame;
  if (viewer.playMode === PLAY_FORWARD) {
    if (f >= last) viewer.movieState = MOVIE_HALTED;
    else viewer.currentFrame = f + 1;
  } else if (viewer.playMode === PLAY_LOOP) {
    viewer.currentFrame = f < last ? f + 1 : 0;
  } else if (viewer.playMode === PLAY_CYCLE) {
    if (viewer.cycleDirection === CYCLE_FORWARD) {
      if (f < last) viewer.currentFrame = f + 1;
      else viewer.cycleDirection = CYCLE_BACKWARD;
    } else if (f > 0) {
      viewer.currentFrame = f - 1;
    } else {
      viewer.cycleDirection = CYCLE_FORWARD;
    }
  }
  return true;
}

function sliderFrame(viewer, fraction) {
  return Math.trunc((fraction - SLIDER_LEFT) / SLIDER_TRACK_WIDTH * viewer.frameCount);
}

// A press or release of the left button on the strip, at `fraction` of its width.
function pressOrReleaseStrip(viewer, fraction, down) {
  if (fraction < STRIP_HEIGHT) {
    if (down) {
      viewer.panelArmed = true;
      if (viewer.playMode === PLAY_FORWARD && viewer.currentFrame === viewer.frameCount - 1) viewer.currentFrame = 0;
      viewer.dragMode = DRAG_PLAY_BUTTON;
      return false;
    }
    if (!viewer.panelArmed) return false;
    viewer.movieState = viewer.movieState === MOVIE_RUNNING ? MOVIE_HALTED : MOVIE_RUNNING;
    viewer.panelArmed = false;
    return true;
  }
  if (fraction < SLIDER_LEFT) {
    if (down) { viewer.dragMode = DRAG_STEP_BACK; return false; }
    if (viewer.currentFrame <= 0) return false;
    viewer.currentFrame -= 1;
    return true;
  }
  if (fraction > SLIDER_RIGHT) {
    if (down) { viewer.dragMode = DRAG_STEP_FORWARD; return false; }
    if (viewer.currentFrame >= viewer.frameCount - 1) return false;
    viewer.currentFrame += 1;
    return true;
  }
  if (viewer.thumbLeft < fraction && fraction < viewer.thumbRight) {
    if (!down) return false;
    viewer.dragMode = DRAG_SLIDER;
    viewer.currentFrame = sliderFrame(viewer, fraction);
    return true;
  }
  viewer.currentFrame = sliderFrame(viewer, fraction);
  if (down) viewer.dragMode = DRAG_SLIDER;
  return true;
}

// The left button in the player, x and y in pixels from its top left, the strip below a
// scene of `side` pixels; true when the picture must be drawn again.
function handleButton(viewer, down, x, y, side) {
  viewer.buttonState = down ? 0 : 1;
  if (!down) viewer.dragMode = viewer.defaultDragMode;
  // a press in the scene and its release with no motion between is a click
  viewer.pressStill = down && y <= side;
  if (y > side) {
    const changed = pressOrReleaseStrip(viewer, x / side, down);
    if (down && viewer.dragMode === DRAG_SLIDER) viewer.pressX = x;
    return changed;
  }
  if (down) {
    viewer.pressX = x;
    viewer.pressY = y;
    return false;
  }
  return true;
}

// Pointer motion with the left button held: the movement since the last event, by drag mode.
function handleMotion(viewer, x, y, side) {
  if (viewer.buttonState !== 0) {
    viewer.pressX = x;
    viewer.pressY = y;
    return false;
  }
  const dx = x - viewer.pressX, dy = y - viewer.pressY;
  if (dx !== 0 || dy !== 0) viewer.pressStill = false;
  const pixel = 2.8 / side;
  const m = viewer.viewMatrix, clip = viewer.clipPlane;
  switch (viewer.dragMode) {
    case DRAG_ROTATE: rotateViewByDrag(viewer, dx, -dy); break;
    case DRAG_TRANSLATE: m[7] -= dx * pixel; m[11] += dy * pixel; break;
    case DRAG_SCALE: {
      const s = 1 + 0.002 * dx;
      for (let i = 0; i < 12; ++i) m[i] *= s;
      clip[3] *= 1 + 0.004 * dx;
      break;
    }
    case DRAG_SPIN: {
      const alpha = dx / 300 * Math.PI;
      const q = identity();
      q[5] = Math.cos(alpha); q[6] = -Math.sin(alpha); q[9] = Math.sin(alpha); q[10] = Math.cos(alpha);
      leftMultiplyView(viewer, q);
      break;
    }
    case DRAG_CLIP_SHIFT: clip[3] += dx * pixel / 5; break;
    case DRAG_CLIP_ROTATE: {
      const alpha = dx / 300 * Math.PI, beta = -dy / 300 * Math.PI;
      const [a, b, c] = clip;
      const t = Math.cos(beta) * a - Math.sin(beta) * c;
      clip[2] = Math.sin(beta) * a + Math.cos(beta) * c;
      clip[0] = Math.cos(alpha) * t - Math.sin(alpha) * b;
      clip[1] = Math.sin(alpha) * t + Math.cos(alpha) * b;
      break;
    }
    case DRAG_SLIDER: viewer.currentFrame = sliderFrame(viewer, x / side); break;
    default: return false;
  }
  viewer.pressX = x;
  viewer.pressY = y;
  return true;
}

// The strip as the window draws it, in window fractions with y from the bottom.
function drawStrip(svg, viewer) {
  viewer.thumbLeft = viewer.frameCount > 1
    ? SLIDER_LEFT + viewer.currentFrame / (viewer.frameCount - 1) * THUMB_TRAVEL : SLIDER_LEFT;
  viewer.thumbRight = viewer.thumbLeft + STRIP_HEIGHT;
  const L = viewer.thumbLeft, R = viewer.thumbRight;
  const y = value => (STRIP_HEIGHT - value).toFixed(4);
  const box = (x0, x1, fill, outline) =>
    `<rect x="${x0}" y="0" width="${x1 - x0}" height="${STRIP_HEIGHT}" fill="${fill}"` +
    (outline ? ' stroke="black" vector-effect="non-scaling-stroke"' : '') + '/>';
  const chevron = points => `<polyline fill="none" stroke="black" vector-effect="non-scaling-stroke" points="` +
    points.map(([px, py]) => `${px.toFixed(5)},${y(py)}`).join(' ') + '"/>';
  const running = viewer.movieState === MOVIE_RUNNING;
  svg.innerHTML =
    box(0, STRIP_HEIGHT, running ? 'rgb(0,255,0)' : 'rgb(255,0,0)', true) +
    chevron([[0.025, 0.035], [0.04, 0.025], [0.025, 0.015]]) + chevron([[0.01, 0.035], [0.025, 0.025], [0.01, 0.015]]) +
    box(SLIDER_RIGHT, 1, 'rgb(255,255,0)', true) + chevron([[0.97, 0.035], [0.985, 0.025], [0.97, 0.015]]) +
    box(STRIP_HEIGHT, SLIDER_LEFT, 'rgb(255,255,0)', true) + chevron([[0.08, 0.035], [0.065, 0.025], [0.08, 0.015]]) +
    box(SLIDER_LEFT, SLIDER_RIGHT, 'rgb(128,128,128)', false) +
    box(L, R, 'rgb(255,255,255)', true) +
    chevron([[0.4 * L + 0.6 * R, 0.035], [0.1 * L + 0.9 * R, 0.025], [0.4 * L + 0.6 * R, 0.015]]) +
    chevron([[0.6 * L + 0.4 * R, 0.035], [0.9 * L + 0.1 * R, 0.025], [0.6 * L + 0.4 * R, 0.015]]);
}
