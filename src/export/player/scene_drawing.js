// The scene drawn with WebGL 2 as the window draws it: the eye space of the view matrix seen
// along eye x (y across, z up, both over -1.4 to 1.4, x as depth over -4 to 4), two directional
// lights with the facet's colour as its ambient and diffuse colour, lit on both sides.
'use strict';

const SCENE_HALF_SIDE = 1.4;
const SCENE_HALF_DEPTH = 4;
const FILE_EDGE_DEPTH_OFFSET = 0.002;  // eye units the file's edges are lifted towards the viewer
const BOX_DEPTH_OFFSET = 0.001;

const SHADING_CODE = `
const vec3 LIGHT0 = vec3(0.70710678, 0.0, 0.70710678);
const vec3 LIGHT1 = vec3(0.0, 0.0, 1.0);
// the scene's ambient (0.2 of the model, 0.3 of light 0) and each light's diffuse 0.5
vec3 shade(vec3 n, vec3 rgb) {
  float light = 0.5 + 0.5 * max(dot(n, LIGHT0), 0.0) + 0.5 * max(dot(n, LIGHT1), 0.0);
  return clamp(rgb * light, 0.0, 1.0);
}
vec4 project(vec3 eye) {
  return vec4(eye.y / ${SCENE_HALF_SIDE.toFixed(1)}, eye.z / ${SCENE_HALF_SIDE.toFixed(1)},
              -eye.x / ${SCENE_HALF_DEPTH.toFixed(1)}, 1.0);
}`;

// One facet corner: its eye position, which side of the clipping plane, its colour and, for
// smooth shading, its colour lit from the front and from the back. A frame coloured by a point
// field (placed) is lit as a grey of PLACED_GREY, which the fragment scales back up over the
// map's colour at the corner's coordinate in the field texture, as the window's texture does.
const PLACED_GREY = 0.5;
const CORNER_CODE = `
uniform mat4 view;
uniform mat3 normalMatrix;
uniform vec4 clipPlane;
uniform bool halfAlpha;
uniform bool placed;
out vec3 eye;
out float clipSide;
flat out vec4 facetColour;
out vec4 frontColour;
out vec4 backColour;
out float fieldCoordinate;
void placeCorner(vec3 position, vec4 colour, vec3 normal, float coordinate) {
  vec4 e = view * vec4(position, 1.0);
  eye = e.xyz;
  clipSide = dot(clipPlane, vec4(position, 1.0));
  vec3 rgb = placed ? vec3(${PLACED_GREY.toFixed(1)}) : colour.rgb;
  facetColour = vec4(rgb, halfAlpha ? 0.5 : colour.a);
  fieldCoordinate = coordinate;
  if (SMOOTH_SHADING) {
    vec3 n = normalMatrix * normal;
    float size = length(n);
    n = size > 0.0 ? n / size : vec3(0.0);
    frontColour = vec4(shade(n, rgb), facetColour.a);
    backColour = vec4(shade(-n, rgb), facetColour.a);
  }
  gl_Position = project(eye);
}`;

const FACET_VERTEX_SHADER = `#version 300 es
precision highp float;
in vec3 position;
in vec4 colour;
in vec3 normal;
in float coordinate;
${SHADING_CODE}
${CORNER_CODE}
void main() {
  placeCorner(position, colour, normal, coordinate);
}`;

// A line's corner: one of the six of the quad from a to b, widened along the minor axis as
// OpenGL widens its lines, one pixel a column or row.
const LINE_CORNER_CODE = `
uniform float halfWidth;   // in pixels
uniform float side;        // the canvas, in pixels
const int ENDS[6] = int[6](0, 1, 1, 0, 1, 0);
const float SIDES[6] = float[6](-1.0, -1.0, 1.0, -1.0, 1.0, 1.0);
vec4 lineCorner(mat4 view, vec3 a, vec3 b, int corner, float depthOffset) {
  vec4 ea = view * vec4(a, 1.0), eb = view * vec4(b, 1.0);
  vec4 ep = ENDS[corner] == 0 ? ea : eb;
  ep.x += depthOffset;
  vec2 along = project(eb.xyz).xy - project(ea.xyz).xy;
  vec2 across = abs(along.x) >= abs(along.y) ? vec2(0.0, 1.0) : vec2(1.0, 0.0);
  vec4 position = project(ep.xyz);
  position.xy += across * SIDES[corner] * halfWidth * 2.0 / side;
  return position;
}`;

const TEXEL_CODE = `
ivec2 at(int i) { return ivec2(i % ${TEXTURE_WIDTH}, i / ${TEXTURE_WIDTH}); }`;

// Blended facets with their outlines: each facet, far ones first, drawn with its outline
// right after it, as the window draws them; one instance a facet, its triangle and then the
// quads of its three sides, read from textures.
const INTERLEAVED_VERTEX_SHADER = `#version 300 es
precision highp float;
precision highp int;
uniform highp sampler2D positions;
uniform highp usampler2D corners;
uniform highp sampler2D colours;
uniform highp usampler2D order;
uniform highp sampler2D normals;
uniform highp sampler2D coordinates;  // a vertex's, or below 0 where its place is undefined
uniform float greyCoordinate;
uniform float depthOffset;
flat out int outline;
${SHADING_CODE}
${CORNER_CODE}
${LINE_CORNER_CODE}
${TEXEL_CODE}
void main() {
  int facet = int(texelFetch(order, at(gl_InstanceID), 0).r);
  uvec3 tri = texelFetch(corners, at(facet), 0).xyz;
  int k = gl_VertexID;
  if (k < 3) {
    int v = int(tri[k]);
    vec3 n = SMOOTH_SHADING ? texelFetch(normals, at(v), 0).xyz : vec3(0.0);
    float coordinate = 0.0;
    if (placed) {
      vec3 c = vec3(texelFetch(coordinates, at(int(tri[0])), 0).r, texelFetch(coordinates, at(int(tri[1])), 0).r,
                    texelFetch(coordinates, at(int(tri[2])), 0).r);
      coordinate = min(c.x, min(c.y, c.z)) < 0.0 ? greyCoordinate : c[k];
    }
    placeCorner(texelFetch(positions, at(v), 0).xyz, texelFetch(colours, at(facet), 0), n, coordinate);
    outline = 0;
    return;
  }
  int sideIndex = (k - 3) / 6;
  vec3 a = texelFetch(positions, at(int(tri[sideIndex])), 0).xyz;
  vec3 b = texelFetch(positions, at(int(tri[(sideIndex + 1) % 3])), 0).xyz;
  vec3 p = ENDS[(k - 3) % 6] == 0 ? a : b;
  placeCorner(p, vec4(0.0), vec3(0.0), 0.0);
  gl_Position = lineCorner(view, a, b, (k - 3) % 6, depthOffset);
  outline = 1;
}`;

const FACET_FRAGMENT_SHADER = `#version 300 es
precision highp float;
in vec3 eye;
in float clipSide;
flat in vec4 facetColour;
in vec4 frontColour;
in vec4 backColour;
in float fieldCoordinate;
#if INTERLEAVED
flat in int outline;
#endif
uniform bool clipOn;
uniform bool placed;
uniform sampler2D fieldMap;
out vec4 pixel;
${SHADING_CODE}
void main() {
  if (clipOn && clipSide < 0.0) discard;
#if INTERLEAVED
  if (outline == 1) {
    pixel = vec4(0.0, 0.0, 0.0, 0.5);
    return;
  }
#endif
  vec4 lit;
  if (SMOOTH_SHADING) {
    lit = gl_FrontFacing ? frontColour : backColour;
  } else {
    // the facet's own normal, turned to the side the viewer sees as two-sided lighting does
    vec3 n = cross(dFdx(eye), dFdy(eye));
    float size = length(n);
    n = size > 0.0 ? n / size : vec3(0.0);
    if (n.x < 0.0) n = -n;
    lit = vec4(shade(n, facetColour.rgb), facetColour.a);
  }
  if (placed)
    lit.rgb = clamp(texture(fieldMap, vec2(fieldCoordinate, 0.5)).rgb * lit.rgb / ${PLACED_GREY.toFixed(1)}, 0.0, 1.0);
  pixel = lit;
}`;

// Lines as thin quads, so that any width draws: each segment six corners, its ends read from
// a texture of positions and a texture of index pairs, or from the box's corners.
const LINE_VERTEX_SHADER = `#version 300 es
precision highp float;
precision highp int;
uniform highp sampler2D positions;
uniform highp usampler2D pairs;
uniform bool fromBox;
uniform vec3 boxCorners[24];
uniform int firstPair;
uniform mat4 view;
uniform vec4 clipPlane;
uniform float depthOffset;
out float clipSide;
${SHADING_CODE}
${LINE_CORNER_CODE}
${TEXEL_CODE}
void main() {
  int segment = gl_VertexID / 6, corner = gl_VertexID % 6;
  vec3 a, b;
  if (fromBox) {
    a = boxCorners[2 * segment];
    b = boxCorners[2 * segment + 1];
  } else {
    uvec2 pair = texelFetch(pairs, at(firstPair + segment), 0).xy;
    a = texelFetch(positions, at(int(pair.x)), 0).xyz;
    b = texelFetch(positions, at(int(pair.y)), 0).xyz;
  }
  clipSide = dot(clipPlane, vec4(ENDS[corner] == 0 ? a : b, 1.0));
  gl_Position = lineCorner(view, a, b, corner, depthOffset);
}`;

const LINE_FRAGMENT_SHADER = `#version 300 es
precision highp float;
in float clipSide;
uniform bool clipOn;
uniform vec4 colour;
out vec4 pixel;
void main() {
  if (clipOn && clipSide < 0.0) discard;
  pixel = colour;
}`;

// `definitions` go after the version line, which must come first.
function compileProgram(gl, vertexSource, fragmentSource, definitions) {
  const program = gl.createProgram();
  for (const [type, source] of [[gl.VERTEX_SHADER, vertexSource], [gl.FRAGMENT_SHADER, fragmentSource]]) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source.replace('\n', '\n' + (definitions || '') + '\n'));
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
    gl.attachShader(program, shader);
  }
  gl.bindAttribLocation(program, 0, 'position');
  gl.bindAttribLocation(program, 1, 'colour');
  gl.bindAttribLocation(program, 2, 'normal');
  gl.bindAttribLocation(program, 3, 'coordinate');
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
  const uniforms = {};
  const count = gl.getProgramParameter(program, gl.ACTIVE_UNIFORMS);
  for (let i = 0; i < count; ++i) {
    const name = gl.getActiveUniform(program, i).name.replace(/\[0\]$/, '');
    uniforms[name] = gl.getUniformLocation(program, name);
  }
  return { program, uniforms };
}

// A texture of `components` numbers a texel, TEXTURE_WIDTH texels a row, of the array's type.
function uploadTexture(gl, texture, unit, array, components) {
  const texels = array.length / components;
  const rows = Math.max(1, Math.ceil(texels / TEXTURE_WIDTH));
  const padded = new array.constructor(rows * TEXTURE_WIDTH * components);
  padded.set(array);
  gl.activeTexture(gl.TEXTURE0 + unit);
  gl.bindTexture(gl.TEXTURE_2D, texture);
  const formats = {
    Float32Array: { 1: [gl.R32F, gl.RED, gl.FLOAT], 3: [gl.RGB32F, gl.RGB, gl.FLOAT] },
    Uint32Array: { 1: [gl.R32UI, gl.RED_INTEGER, gl.UNSIGNED_INT], 2: [gl.RG32UI, gl.RG_INTEGER, gl.UNSIGNED_INT],
                   3: [gl.RGB32UI, gl.RGB_INTEGER, gl.UNSIGNED_INT] },
    Uint8Array: { 4: [gl.RGBA8, gl.RGBA, gl.UNSIGNED_BYTE] },
  };
  const [internal, format, type] = formats[array.constructor.name][components];
  gl.texImage2D(gl.TEXTURE_2D, 0, internal, TEXTURE_WIDTH, rows, 0, format, type, padded);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
}

// The facet outlines as index pairs: each facet's three sides, corner to corner in order.
function outlinePairs(facets) {
  const pairs = new Uint32Array(facets.length * 2);
  for (let i = 0, o = 0; i < facets.length; i += 3) {
    const a = facets[i], b = facets[i + 1], c = facets[i + 2];
    pairs[o++] = a; pairs[o++] = b; pairs[o++] = b; pairs[o++] = c; pairs[o++] = c; pairs[o++] = a;
  }
  return pairs;
}

function createSceneDrawing(canvas) {
  const gl = canvas.getContext('webgl2', { alpha: false, antialias: false, preserveDrawingBuffer: true });
  if (!gl) return null;
  const definitions = (smooth, interleaved) =>
    `#define SMOOTH_SHADING ${smooth}\n#define INTERLEAVED ${interleaved ? 1 : 0}`;
  const facetPrograms = [false, true].map(smooth =>
    compileProgram(gl, FACET_VERTEX_SHADER, FACET_FRAGMENT_SHADER, definitions(smooth, false)));
  const interleavedPrograms = [false, true].map(smooth =>
    compileProgram(gl, INTERLEAVED_VERTEX_SHADER, FACET_FRAGMENT_SHADER, definitions(smooth, true)));
  const lineProgram = compileProgram(gl, LINE_VERTEX_SHADER, LINE_FRAGMENT_SHADER);
  const buffers = { position: gl.createBuffer(), colour: gl.createBuffer(), normal: gl.createBuffer(),
                    coordinate: gl.createBuffer() };
  const textures = {};
  for (const name of ['positions', 'pairs', 'outlines', 'corners', 'colours', 'order', 'normals', 'coordinates',
                      'fieldMap'])
    textures[name] = gl.createTexture();
  gl.depthFunc(gl.LEQUAL);
  gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
  const uploaded = {};  // what each buffer and texture holds now
  let corners = { positions: new Float32Array(0), colours: new Uint8Array(0), normals: new Float32Array(0),
                  coordinates: new Float32Array(0) };

  function upload(buffer, array) {
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.bufferData(gl.ARRAY_BUFFER, array, gl.DYNAMIC_DRAW);
  }
  function reserve(count) {
    if (corners.positions.length < count * 9)
      corners = { positions: new Float32Array(count * 9), colours: new Uint8Array(count * 12),
                  normals: new Float32Array(count * 9), coordinates: new Float32Array(count * 3) };
  }

  // A frame coloured by a point field: each vertex's coordinate in the field texture, as the
  // window gives it, or -1 where its place is undefined; made once a frame.
  function vertexCoordinates(frame, layout) {
    if (!frame.coordinates) {
      const scale = (layout.mapTexels - 1) / layout.texels, offset = 0.5 / layout.texels;
      frame.coordinates = frame.places.map(p => Number.isNaN(p) ? -1 : offset + Math.min(1, Math.max(0, p)) * scale);
    }
    return frame.coordinates;
  }

  // Every facet's three corners' coordinates in drawing order: the grey's for all three where
  // any is undefined.
  function layOutCoordinates(frame, order, layout) {
    const count = frame.record.facetCount, f = frame.facets, c = vertexCoordinates(frame, layout);
    const to = corners.coordinates;
    for (let i = 0; i < count; ++i) {
      const facet = order ? order[i] : i;
      const a = c[f[3 * facet]], b = c[f[3 * facet + 1]], d = c[f[3 * facet + 2]];
      const grey = a < 0 || b < 0 || d < 0;
      to[3 * i] = grey ? layout.greyCoordinate : a;
      to[3 * i + 1] = grey ? layout.greyCoordinate : b;
      to[3 * i + 2] = grey ? layout.greyCoordinate : d;
    }
    upload(buffers.coordinate, to.subarray(0, 3 * count));
  }

  // The field texture of the frame's map on unit 6, one row, filtered linearly as the window's.
  function provideFieldMap(frame, layout) {
    const map = frame.record.placeMap;
    gl.activeTexture(gl.TEXTURE6);
    gl.bindTexture(gl.TEXTURE_2D, textures.fieldMap);
    if (uploaded.fieldMap === map) return;
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB8, layout.texels, 1, 0, gl.RGB, gl.UNSIGNED_BYTE,
                  new Uint8Array(layout.maps[map]));
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    uploaded.fieldMap = map;
  }

  // A frame with places: the map's texture and the uniforms that draw through it.
  function usePlaces(program, frame, scene) {
    const placed = frame.places !== null && scene.fieldTextures !== undefined;
    gl.uniform1i(program.uniforms.placed, placed ? 1 : 0);
    if (!placed) return false;
    provideFieldMap(frame, scene.fieldTextures);
    gl.uniform1i(program.uniforms.fieldMap, 6);
    return true;
  }

  // Every facet's three corners in drawing order, for the buffers: drawn without indices,
  // each facet keeps a colour of its own.
  function layOutCorners(frame, order, smooth) {
    const count = frame.record.facetCount;
    reserve(count);
    const p = frame.positions, f = frame.facets, n = frame.normals;
    const to = corners.positions, normalTo = corners.normals;
    for (let i = 0; i < count; ++i) {
      const facet = order ? order[i] : i;
      for (let k = 0; k < 3; ++k) {
        const v = 3 * f[3 * facet + k], o = 9 * i + 3 * k;
        to[o] = p[v]; to[o + 1] = p[v + 1]; to[o + 2] = p[v + 2];
        if (smooth) { normalTo[o] = n[v]; normalTo[o + 1] = n[v + 1]; normalTo[o + 2] = n[v + 2]; }
      }
    }
    upload(buffers.position, corners.positions.subarray(0, 9 * count));
    if (smooth) upload(buffers.normal, corners.normals.subarray(0, 9 * count));
  }

  // The colours change less often than the positions: a mesh that only moves keeps them.
  function layOutColours(frame, order) {
    const count = frame.record.facetCount, c = frame.colours, colourTo = corners.colours;
    for (let i = 0; i < count; ++i) {
      const facet = order ? order[i] : i;
      for (let k = 0; k < 3; ++k) {
        const q = 12 * i + 4 * k;
        colourTo[q] = c[4 * facet]; colourTo[q + 1] = c[4 * facet + 1];
        colourTo[q + 2] = c[4 * facet + 2]; colourTo[q + 3] = c[4 * facet + 3];
      }
    }
    upload(buffers.colour, corners.colours.subarray(0, 12 * count));
  }

  function bindAttribute(location, buffer, size, type, normalized) {
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.enableVertexAttribArray(location);
    gl.vertexAttribPointer(location, size, type, normalized, 0, 0);
  }

  function setSceneUniforms(program, scene) {
    gl.uniformMatrix4fv(program.uniforms.view, false, scene.viewColumns);
    gl.uniform4fv(program.uniforms.clipPlane, scene.clipPlane);
    gl.uniform1i(program.uniforms.clipOn, scene.clipEnabled ? 1 : 0);
  }

  function drawFacets(frame, scene) {
    const p = facetPrograms[scene.smooth ? 1 : 0];
    gl.useProgram(p.program);
    // the corners are laid out again only when the frame, the order or the shading changed
    const key = [frame.record.number, scene.orderStamp, scene.smooth].join();
    if (uploaded.corners !== key) {
      layOutCorners(frame, scene.order, scene.smooth);
      uploaded.corners = key;
    }
    const colourKey = [frame.record.colours, frame.facetChunk, scene.orderStamp].join();
    if (uploaded.colours !== colourKey) {
      layOutColours(frame, scene.order);
      uploaded.colours = colourKey;
    }
    bindAttribute(0, buffers.position, 3, gl.FLOAT, false);
    bindAttribute(1, buffers.colour, 4, gl.UNSIGNED_BYTE, true);
    if (scene.smooth) bindAttribute(2, buffers.normal, 3, gl.FLOAT, false);
    else gl.disableVertexAttribArray(2);
    if (usePlaces(p, frame, scene)) {
      const coordinateKey = [frame.record.number, frame.facetChunk, scene.orderStamp].join();
      if (uploaded.coordinates !== coordinateKey) {
        layOutCoordinates(frame, scene.order, scene.fieldTextures);
        uploaded.coordinates = coordinateKey;
      }
      bindAttribute(3, buffers.coordinate, 1, gl.FLOAT, false);
    } else {
      gl.disableVertexAttribArray(3);
    }
    setSceneUniforms(p, scene);
    gl.uniformMatrix3fv(p.uniforms.normalMatrix, false, scene.normalMatrix);
    gl.uniform1i(p.uniforms.halfAlpha, scene.translucent ? 1 : 0);
    gl.drawArrays(gl.TRIANGLES, 0, 3 * frame.record.facetCount);
    gl.disableVertexAttribArray(0);
    gl.disableVertexAttribArray(1);
    gl.disableVertexAttribArray(2);
    gl.disableVertexAttribArray(3);
  }

  function useLines(scene, width, depthOffset, colour, clipped) {
    const p = lineProgram;
    gl.useProgram(p.program);
    setSceneUniforms(p, scene);
    gl.uniform1i(p.uniforms.clipOn, clipped && scene.clipEnabled ? 1 : 0);
    gl.uniform1f(p.uniforms.depthOffset, depthOffset);
    gl.uniform1f(p.uniforms.halfWidth, width / 2);
    gl.uniform1f(p.uniforms.side, canvas.width);
    gl.uniform4fv(p.uniforms.colour, colour);
    gl.uniform1i(p.uniforms.positions, 0);
    gl.uniform1i(p.uniforms.pairs, 1);
    return p;
  }

  function providePositions(frame) {
    if (uploaded.positions === frame.record.number) return;
    uploadTexture(gl, textures.positions, 0, frame.positions, 3);
    uploaded.positions = frame.record.number;
  }

  function drawPairs(texture, firstPair, count) {
    gl.activeTexture(gl.TEXTURE1);
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.uniform1i(lineProgram.uniforms.firstPair, firstPair);
    gl.uniform1i(lineProgram.uniforms.fromBox, 0);
    gl.drawArrays(gl.TRIANGLES, 0, 6 * count);
  }

  function drawOutlines(frame, scene) {
    providePositions(frame);
    if (uploaded.outlines !== frame.facetChunk) {
      uploadTexture(gl, textures.outlines, 1, outlinePairs(frame.facets), 2);
      uploaded.outlines = frame.facetChunk;
    }
    useLines(scene, scene.edgeWidth, scene.edgeDepthOffset, [0, 0, 0, 0.5], true);
    drawPairs(textures.outlines, 0, 3 * frame.record.facetCount);
  }

  // A texture that holds `array` as `key` last said, uploaded again when the key changes.
  function provideTexture(name, unit, key, array, components) {
    if (uploaded[name] !== key) {
      uploadTexture(gl, textures[name], unit, array, components);
      uploaded[name] = key;
    }
    gl.activeTexture(gl.TEXTURE0 + unit);
    gl.bindTexture(gl.TEXTURE_2D, textures[name]);
  }

  function drawInterleaved(frame, scene) {
    const p = interleavedPrograms[scene.smooth ? 1 : 0];
    gl.useProgram(p.program);
    providePositions(frame);
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, textures.positions);
    provideTexture('corners', 2, frame.facetChunk, frame.facets, 3);
    provideTexture('colours', 3, frame.record.colours, frame.colours, 4);
    provideTexture('order', 4, scene.orderStamp, scene.order, 1);
    if (scene.smooth) provideTexture('normals', 5, frame.record.number, frame.normals, 3);
    ['positions', 'corners', 'colours', 'order', 'normals'].forEach((name, i) =>
      gl.uniform1i(p.uniforms[name], [0, 2, 3, 4, 5][i]));
    if (usePlaces(p, frame, scene)) {
      provideTexture('coordinates', 7, frame.record.number, vertexCoordinates(frame, scene.fieldTextures), 1);
      gl.uniform1i(p.uniforms.coordinates, 7);
      gl.uniform1f(p.uniforms.greyCoordinate, scene.fieldTextures.greyCoordinate);
    }
    setSceneUniforms(p, scene);
    gl.uniformMatrix3fv(p.uniforms.normalMatrix, false, scene.normalMatrix);
    gl.uniform1i(p.uniforms.halfAlpha, scene.translucent ? 1 : 0);
    gl.uniform1f(p.uniforms.depthOffset, scene.edgeDepthOffset);
    gl.uniform1f(p.uniforms.halfWidth, scene.edgeWidth / 2);
    gl.uniform1f(p.uniforms.side, canvas.width);
    gl.drawArraysInstanced(gl.TRIANGLES, 0, 21, frame.record.facetCount);
  }

  // The file's own edges: one draw per colour that has any, unlit and opaque.
  function drawFileEdges(frame, scene, palette) {
    if (frame.record.edgeCount === 0) return;
    providePositions(frame);
    if (uploaded.pairs !== frame.edgeChunk) {
      uploadTexture(gl, textures.pairs, 1, frame.edges, 2);
      uploaded.pairs = frame.edgeChunk;
    }
    let first = 0;
    frame.record.edgesPerColor.forEach((count, c) => {
      if (count === 0) return;
      useLines(scene, scene.edgeWidth, FILE_EDGE_DEPTH_OFFSET, [...palette[c].slice(0, 3), 1], true);
      drawPairs(textures.pairs, first, count);
      first += count;
    });
  }

  function drawBoundingBox(box, scene) {
    const [x0, y0, z0, x1, y1, z1] = box;
    const corner = (x, y, z) => [x, y, z];
    const segments = [];
    for (const z of [z0, z1]) {
      const loop = [corner(x0, y0, z), corner(x1, y0, z), corner(x1, y1, z), corner(x0, y1, z)];
      for (let i = 0; i < 4; ++i) segments.push(loop[i], loop[(i + 1) % 4]);
    }
    for (const [x, y] of [[x0, y0], [x1, y0], [x1, y1], [x0, y1]]) segments.push(corner(x, y, z0), corner(x, y, z1));
    const p = useLines(scene, scene.edgeWidth, BOX_DEPTH_OFFSET, [0, 0, 0, 1], false);
    gl.uniform3fv(p.uniforms.boxCorners, segments.flat());
    gl.uniform1i(p.uniforms.fromBox, 1);
    gl.drawArrays(gl.TRIANGLES, 0, 6 * 12);
  }

  // One redraw: the background, the facets (sorted and blended, or depth-tested), their
  // outlines, the file's edges and the box.
  function drawScene(frame, scene) {
    gl.viewport(0, 0, canvas.width, canvas.height);
    const background = scene.background;
    gl.clearColor(background[0], background[1], background[2], background[3]);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    if (scene.blended) {
      gl.enable(gl.BLEND);
      gl.disable(gl.DEPTH_TEST);
    } else {
      gl.disable(gl.BLEND);
      gl.enable(gl.DEPTH_TEST);
    }
    const facets = scene.showFacets && frame.record.facetCount > 0;
    const outlines = scene.showEdges && frame.record.facetCount > 0;
    if (facets && outlines && scene.blended) {
      drawInterleaved(frame, scene);
    } else {
      if (facets) drawFacets(frame, scene);
      if (outlines) drawOutlines(frame, scene);
    }
    gl.disable(gl.BLEND);
    drawFileEdges(frame, scene, scene.palette);
    if (scene.showBoundingBox) drawBoundingBox(scene.box, scene);
  }

  return { drawScene };
}
