// The movie a page holds: its description in one script element, its arrays compressed and
// in base64 in another, each array decoded when a frame first needs it.
'use strict';

const TEXTURE_WIDTH = 2048;  // the width of the textures the lines read positions from

// A page whose data does not decode: named in the page instead of a blank canvas.
class DamagedPage extends Error {}

function readMovieDescription() {
  const element = document.getElementById('meshreel-movie');
  const data = document.getElementById('meshreel-data');
  if (!element || !data) throw new DamagedPage('the page has lost the movie it carried');
  try {
    return { movie: JSON.parse(element.textContent), text: data.textContent };
  } catch (error) {
    throw new DamagedPage('the movie\'s description does not read: ' + error.message);
  }
}

function decodeBase64(text) {
  let binary;
  try {
    binary = atob(text);
  } catch (error) {
    throw new DamagedPage('an array of the movie is not valid base64');
  }
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

async function inflate(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate'));
  try {
    return new Uint8Array(await new Response(stream).arrayBuffer());
  } catch (error) {
    throw new DamagedPage('an array of the movie does not decompress (' + error.message + ')');
  }
}

// The exporter stores numbers of `width` bytes as `width` planes of bytes; this joins them.
function joinPlanes(planes, width) {
  const count = planes.length / width;
  const bytes = new Uint8Array(planes.length);
  for (let plane = 0; plane < width; ++plane) {
    const from = plane * count;
    for (let i = 0; i < count; ++i) bytes[i * width + plane] = planes[from + i];
  }
  return bytes;
}

// `compute` of each key run once: later calls get the promise of the first.
function keepResults(compute) {
  const kept = new Map();
  return key => {
    if (!kept.has(key)) kept.set(key, compute(key));
    return kept.get(key);
  };
}

// Array `number` of the movie as its bytes, decoded once and kept.
function makeChunkReader(movie, text) {
  return keepResults(async number => {
    const entry = movie.chunks[number];
    if (!entry) throw new DamagedPage('the movie names an array it does not hold');
    const [offset, length, rawBytes, width] = entry;
    const planes = await inflate(decodeBase64(text.substr(offset, length)));
    if (planes.length !== rawBytes) throw new DamagedPage('an array of the movie is cut short');
    return joinPlanes(planes, width);
  });
}

// 16-bit positions back to coordinates across the frame's box.
function expandQuantized(bytes, box) {
  const steps = new Uint16Array(bytes.buffer, bytes.byteOffset, bytes.length / 2);
  const positions = new Float32Array(steps.length);
  for (let axis = 0; axis < 3; ++axis) {
    const low = box[axis], step = (box[axis + 3] - low) / 65535;
    for (let i = axis; i < steps.length; i += 3) positions[i] = low + steps[i] * step;
  }
  return positions;
}

function checkCount(array, expected) {
  if (array.length !== expected) throw new DamagedPage('an array of the movie has the wrong length');
  return array;
}

// Frame `index`'s position bytes: those of a frame kept as its difference from an earlier one
// XORed back with that frame's, read first.
function makePositionReader(movie, readChunk) {
  const readPositions = keepResults(async index => {
    const frame = movie.frames[index];
    const bytes = await readChunk(frame.positions);
    const base = frame.positionsBase;
    if (!(base >= 0)) return bytes;
    if (!(base < index)) throw new DamagedPage('a frame of the movie builds on a later one');
    const before = await readPositions(base);
    if (before.length !== bytes.length) throw new DamagedPage('an array of the movie has the wrong length');
    const positions = new Uint8Array(bytes.length);
    for (let i = 0; i < bytes.length; ++i) positions[i] = bytes[i] ^ before[i];
    return positions;
  });
  return readPositions;
}

// Frame `index` with its typed arrays: positions, facets, RGBA bytes, edge pairs and, for a
// frame coloured by a point field, each vertex's place on its map.
async function decodeFrame(movie, readChunk, readPositions, index) {
  const frame = movie.frames[index];
  const placed = frame.places >= 0;
  const [positionBytes, facetBytes, colours, edgeBytes, placeBytes] = await Promise.all(
    [readPositions(index), ...[frame.facets, frame.colours, frame.edges].map(readChunk),
     placed ? readChunk(frame.places) : null]);
  const positions = movie.quantized ? expandQuantized(positionBytes, frame.positionBox)
    : new Float32Array(positionBytes.buffer, positionBytes.byteOffset, positionBytes.length / 4);
  const facets = new Uint32Array(facetBytes.buffer, facetBytes.byteOffset, facetBytes.length / 4);
  const edges = new Uint32Array(edgeBytes.buffer, edgeBytes.byteOffset, edgeBytes.length / 4);
  const places = placed ? new Float32Array(placeBytes.buffer, placeBytes.byteOffset, placeBytes.length / 4) : null;
  for (let i = 0; i < facets.length; ++i)
    if (facets[i] >= frame.vertexCount) throw new DamagedPage('a facet of the movie names a vertex it lacks');
  for (let i = 0; i < edges.length; ++i)
    if (edges[i] >= frame.vertexCount) throw new DamagedPage('an edge of the movie names a vertex it lacks');
  return {
    record: frame,
    positions: checkCount(positions, 3 * frame.vertexCount),
    facets: checkCount(facets, 3 * frame.facetCount),
    colours: checkCount(colours, 4 * frame.facetCount),
    edges: checkCount(edges, 2 * frame.edgeCount),
    places: placed ? checkCount(places, frame.vertexCount) : null,
    facetChunk: frame.facets,
    edgeChunk: frame.edges,
    normals: null,  // made when smooth shading first needs them
  };
}

// A unit normal for every vertex: the sum of the cross products of the facets around it.
function computeVertexNormals(frame) {
  const p = frame.positions, f = frame.facets;
  const sums = new Float64Array(p.length);
  for (let i = 0; i < f.length; i += 3) {
    const a = 3 * f[i], b = 3 * f[i + 1], c = 3 * f[i + 2];
    const e1x = p[b] - p[a], e1y = p[b + 1] - p[a + 1], e1z = p[b + 2] - p[a + 2];
    const e2x = p[c] - p[a], e2y = p[c + 1] - p[a + 1], e2z = p[c + 2] - p[a + 2];
    const nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e2x * e1y;
    for (const v of [a, b, c]) {
      sums[v] += nx;
      sums[v + 1] += ny;
      sums[v + 2] += nz;
    }
  }
  const normals = new Float32Array(p.length);
  for (let v = 0; v < p.length; v += 3) {
    const length = Math.hypot(sums[v], sums[v + 1], sums[v + 2]);
    if (length > 0) for (let k = 0; k < 3; ++k) normals[v + k] = sums[v + k] / length;
  }
  return normals;
}

// Keeps every decoded frame and decodes the others one after another in the background, so
// that a playing movie finds its next frame ready.
function makeFrameStore(movie, text) {
  const readChunk = makeChunkReader(movie, text);
  const readPositions = makePositionReader(movie, readChunk);
  const frames = new Array(movie.frames.length).fill(null);
  const pending = new Map();
  let failure = null;
  function request(index) {
    if (frames[index] || pending.has(index)) return pending.get(index) || Promise.resolve(frames[index]);
    const job = decodeFrame(movie, readChunk, readPositions, index).then(frame => {
      frames[index] = frame;
      pending.delete(index);
      return frame;
    }, error => {
      failure = failure || error;
      throw error;
    });
    pending.set(index, job);
    return job;
  }
  async function decodeAll(onFailure) {
    for (let i = 0; i < frames.length && !failure; ++i) {
      try {
        await request(i);
      } catch (error) {
        onFailure(error);
      }
    }
  }
  return { frames, request, decodeAll };
}
