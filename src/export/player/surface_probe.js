// Probe mode in the page, as in the window: a click without a drag on the surface names the
// nearest corner of the facet under the pointer, with the value there of the point field the
// frame is coloured by when the page carries its places, and the step's time.
'use strict';

const PROBE_MARK_PIXELS = 3;    // half the mark's side
const PROBE_OFFSET_PIXELS = 8;  // from the vertex to the backing's near corner
const PROBE_MARGIN_PIXELS = 3;  // around the text, inside the backing
const PROBE_DESCENT_PIXELS = 3;

// A vertex in eye coordinates and in the scene's pixels from its top left.
function eyeOf(m, p, i) {
  const x = p[i], y = p[i + 1], z = p[i + 2];
  return [m[0] * x + m[1] * y + m[2] * z + m[3], m[4] * x + m[5] * y + m[6] * z + m[7],
    m[8] * x + m[9] * y + m[10] * z + m[11]];
}

function pixelOfEye(eye, side) {
  return [(eye[1] / SCENE_HALF_SIDE + 1) / 2 * side, (1 - eye[2] / SCENE_HALF_SIDE) / 2 * side];
}

// The facet drawn at pixel (x, y): the pixel's ray along the eye's depth axis against every
// facet, the hit nearest the viewer (largest eye x) inside the depth range and, with the
// clipping plane on, on its shown side. The hit's facet and weights of its corners, or null.
function findFacetAtPixel(frame, viewer, x, y, side) {
  const m = viewer.viewMatrix, p = frame.positions, f = frame.facets, clip = viewer.clipPlane;
  const ry = (2 * x / side - 1) * SCENE_HALF_SIDE, rz = (1 - 2 * y / side) * SCENE_HALF_SIDE;
  let best = null, nearest = -Infinity;
  for (let i = 0; i < f.length; i += 3) {
    const a = eyeOf(m, p, 3 * f[i]), b = eyeOf(m, p, 3 * f[i + 1]), c = eyeOf(m, p, 3 * f[i + 2]);
    const area = (b[1] - a[1]) * (c[2] - a[2]) - (c[1] - a[1]) * (b[2] - a[2]);
    if (!(area !== 0)) continue;
    const wb = ((ry - a[1]) * (c[2] - a[2]) - (c[1] - a[1]) * (rz - a[2])) / area;
    const wc = ((b[1] - a[1]) * (rz - a[2]) - (ry - a[1]) * (b[2] - a[2])) / area;
    const wa = 1 - wb - wc;
    if (wa < 0 || wb < 0 || wc < 0) continue;
    const depth = wa * a[0] + wb * b[0] + wc * c[0];
    if (!(depth > nearest) || Math.abs(depth) > SCENE_HALF_DEPTH) continue;
    const weights = [wa, wb, wc];
    if (viewer.clipEnabled !== 0) {
      let side = 0;
      for (let k = 0; k < 3; ++k) {
        const v = 3 * f[i + k];
        side += weights[k] * (clip[0] * p[v] + clip[1] * p[v + 1] + clip[2] * p[v + 2] + clip[3]);
      }
      if (side < 0) continue;
    }
    nearest = depth;
    best = { facet: i / 3, weights };
  }
  return best;
}

// The corner of the hit's facet nearest the point hit, as the window chooses it.
function nearestCorner(frame, hit) {
  const p = frame.positions, corners = frame.facets.subarray(3 * hit.facet, 3 * hit.facet + 3);
  const point = [0, 0, 0];
  corners.forEach((v, k) => { for (let j = 0; j < 3; ++j) point[j] += hit.weights[k] * p[3 * v + j]; });
  let chosen = corners[0], closest = Infinity;
  for (const v of corners) {
    const distance = Math.hypot(p[3 * v] - point[0], p[3 * v + 1] - point[1], p[3 * v + 2] - point[2]);
    if (distance < closest) closest = distance, chosen = v;
  }
  return chosen;
}

// The field's value from a vertex's place on the legend's scale, linear or in decades.
function valueOfPlace(place, legend) {
  if (Number.isNaN(place)) return NaN;
  const [low, high] = legend.ends;
  if (!legend.log) return low + place * (high - low);
  const bottom = Math.log10(low);
  return Math.pow(10, bottom + place * (Math.log10(high) - bottom));
}

// "(x, y, z)  FIELD VALUE  t = TIME", the field where the frame carries places and the time
// where one of its labels gives it, as the window writes it.
function describeProbe(frame, vertex, legend) {
  const p = frame.positions;
  let text = '(' + [0, 1, 2].map(k => formatGeneral(p[3 * vertex + k], 6)).join(', ') + ')';
  if (frame.places && legend) text += '  ' + legend.title + ' ' + formatGeneral(valueOfPlace(frame.places[vertex], legend), 6);
  const time = frame.record.labels.find(label => label.text.startsWith('t = '));
  if (time) text += '  ' + time.text;
  return text;
}

// A click at (x, y) of the scene in probe mode: the finding, or none off the surface.
function probeAtPixel(viewer, frame, x, y, side) {
  viewer.probe = null;
  if (viewer.showFacets !== 1) return;
  const hit = findFacetAtPixel(frame, viewer, x, y, side);
  if (!hit) return;
  const vertex = nearestCorner(frame, hit);
  const p = frame.positions;
  viewer.probe = { frame: viewer.currentFrame, vertex: [p[3 * vertex], p[3 * vertex + 1], p[3 * vertex + 2]],
    text: describeProbe(frame, vertex, viewer.legend) };
  console.log('meshreel: probe ' + viewer.probe.text);
}

function fillProbeBox(context, left, top, right, bottom, grey) {
  context.fillStyle = grey ? 'white' : 'black';
  context.fillRect(left, top, right - left, bottom - top);
}

// A white square with a black centre on the vertex, and the text on a white backing with a
// black border up and to the right of it, moved left where the scene's right edge would cut
// it and below the vertex where the top would; `side` in the overlay's pixels.
function drawProbeLabel(context, viewer, side) {
  const probe = viewer.probe;
  if (!probe) return;
  const eye = eyeOf(viewer.viewMatrix, probe.vertex, 0);
  const [x, y] = pixelOfEye(eye, side).map(Math.round);
  const r = PROBE_MARK_PIXELS;
  fillProbeBox(context, x - r - 1, y - r - 1, x + r + 2, y + r + 2, 1);
  fillProbeBox(context, x - r, y - r, x + r + 1, y + r + 1, 0);
  const large = side >= 700;
  const textPixels = large ? 14 : 9;
  context.font = (large ? '18px' : '12px') + ' Helvetica, Arial, sans-serif';
  context.textAlign = 'left';
  context.textBaseline = 'alphabetic';
  const width = Math.ceil(context.measureText(probe.text).width) + 2 * PROBE_MARGIN_PIXELS;
  const height = textPixels + PROBE_DESCENT_PIXELS + 2 * PROBE_MARGIN_PIXELS;
  let left = x + PROBE_OFFSET_PIXELS, bottom = y - PROBE_OFFSET_PIXELS;
  if (left + width > side) left = Math.max(0, side - width - 1);
  if (bottom - height < 0) bottom = y + PROBE_OFFSET_PIXELS + height;
  fillProbeBox(context, left - 1, bottom - height - 1, left + width + 1, bottom + 1, 0);
  fillProbeBox(context, left, bottom - height, left + width, bottom, 1);
  context.fillStyle = 'black';
  context.fillText(probe.text, left + PROBE_MARGIN_PIXELS, bottom - PROBE_MARGIN_PIXELS - PROBE_DESCENT_PIXELS);
}
