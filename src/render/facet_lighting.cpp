// Facets lit on the processor with the equations of OpenGL's fixed-function lighting, both
// sides, so that they can be drawn unlit: OpenGL's vertex stage runs on one thread, these
// corners on every core.
#include "render/render.h"

#include <GL/gl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

// How far OpenGL's window position of a corner may lie from ours: its single-precision
// products and its snap to a 1/256 pixel grid stay well inside this, so a facet whose
// winding survives moving every corner this far is seen from the same side as OpenGL sees it.
constexpr double WINDOW_ROUNDING_PIXELS = 1.0 / 64;

// The inverse transpose of the model-view's upper 3 x 3 (column by column in `modelView`):
// its cofactors over its determinant. False when it has no inverse.
static bool computeNormalMatrix(const double* modelView, double normalMatrix[3][3])
{
    auto m = [&](int row, int column) { return modelView[4 * column + row]; };
    double cofactor[3][3];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const int r1 = (row + 1) % 3, r2 = (row + 2) % 3, c1 = (column + 1) % 3, c2 = (column + 2) % 3;
            cofactor[row][column] = m(r1, c1) * m(r2, c2) - m(r1, c2) * m(r2, c1);
        }
    const double determinant = m(0, 0) * cofactor[0][0] + m(0, 1) * cofactor[0][1] + m(0, 2) * cofactor[0][2];
    if (!(std::fabs(determinant) > 0) || !std::isfinite(determinant)) return false;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) normalMatrix[row][column] = cofactor[row][column] / determinant;
    return true;
}

bool readFacetLighting(FacetLighting& lighting)
{
    double projection[16], modelView[16], product[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    // read row by row, OpenGL's column-by-column arrays are the transposes, so this is
    // projection * model-view, column by column
    multiplyMatrices(modelView, projection, product);
    // with w = 1 for every corner a window position is a linear function of the model's
    if (product[3] != 0 || product[7] != 0 || product[11] != 0 || product[15] != 1) return false;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint frontFace;
    glGetIntegerv(GL_FRONT_FACE, &frontFace);
    // a counter-clockwise front gives front facets a positive window winding
    lighting.frontSign = frontFace == GL_CCW ? 1 : -1;
    for (int axis = 0; axis < 3; ++axis) {
        lighting.toWindow[0][axis] = lighting.frontSign * 0.5 * viewport[2] * product[4 * axis];
        lighting.toWindow[1][axis] = 0.5 * viewport[3] * product[4 * axis + 1];
    }
    lighting.windowOrigin[0] = viewport[0] + 0.5 * viewport[2] * (product[12] + 1);
    lighting.windowOrigin[1] = viewport[1] + 0.5 * viewport[3] * (product[13] + 1);
    return computeNormalMatrix(modelView, lighting.normalMatrix) && readSceneLighting(lighting.scene);
}

// 1 when the window shows the facet's front, -1 its back, 0 when rounding could decide
// either way or the facet has no area; e1 and e2 are its edges from corner 0.
static double windowSide(const FacetLighting& lighting, const double* e1, const double* e2)
{
    const double* x = lighting.toWindow[0];
    const double* y = lighting.toWindow[1];
    const double x1 = x[0] * e1[0] + x[1] * e1[1] + x[2] * e1[2], y1 = y[0] * e1[0] + y[1] * e1[1] + y[2] * e1[2];
    const double x2 = x[0] * e2[0] + x[1] * e2[1] + x[2] * e2[2], y2 = y[0] * e2[0] + y[1] * e2[1] + y[2] * e2[2];
    const double winding = x1 * y2 - y1 * x2;
    const double spread = std::fabs(x1) + std::fabs(y1) + std::fabs(x2) + std::fabs(y2);
    const double doubt = 2 * WINDOW_ROUNDING_PIXELS * spread + 4 * WINDOW_ROUNDING_PIXELS * WINDOW_ROUNDING_PIXELS;
    // not a number compares false both ways
    if (winding > doubt) return 1;
    if (winding < -doubt) return -1;
    return 0;
}

// Pixel centres a facet's window box may hold and still be looked at one by one; a larger
// facet in doubt is left to OpenGL.
constexpr double MAX_TESTED_PIXEL_CENTRES = 64;

// Whether the window point (px, py) may lie on the facet with window corners x, y, either
// side up, when OpenGL's corners may each lie WINDOW_ROUNDING_PIXELS from ours in x and y:
// each edge's function is allowed what such moves can change it by, twice over.
static bool mayCoverPoint(const double* x, const double* y, double px, double py)
{
    const double m = WINDOW_ROUNDING_PIXELS;
    bool allAbove = true, allBelow = true;
    for (int k = 0; k < 3; ++k) {
        const int next = (k + 1) % 3;
        const double ux = x[next] - x[k], uy = y[next] - y[k], vx = px - x[k], vy = py - y[k];
        const double edge = ux * vy - uy * vx;
        const double slack = 2 * (2 * m * (std::fabs(vx) + std::fabs(vy)) + m * (std::fabs(ux) + std::fabs(uy)) + 4 * m * m);
        allAbove = allAbove && edge >= -slack;
        allBelow = allBelow && edge <= slack;
    }
    return allAbove || allBelow;
}

bool coversNoPixelCentre(const FacetLighting& lighting, const float* const p[3])
{
    double x[3], y[3];
    for (int k = 0; k < 3; ++k) {
        const double* wx = lighting.toWindow[0];
        const double* wy = lighting.toWindow[1];
        x[k] = lighting.frontSign * (wx[0] * p[k][0] + wx[1] * p[k][1] + wx[2] * p[k][2]) + lighting.windowOrigin[0];
        y[k] = wy[0] * p[k][0] + wy[1] * p[k][1] + wy[2] * p[k][2] + lighting.windowOrigin[1];
        if (!(std::isfinite(x[k]) && std::isfinite(y[k]))) return false;
    }
    const double m = WINDOW_ROUNDING_PIXELS;
    const double firstColumn = std::ceil(std::min({x[0], x[1], x[2]}) - m - 0.5);
    const double lastColumn = std::floor(std::max({x[0], x[1], x[2]}) + m - 0.5);
    const double firstRow = std::ceil(std::min({y[0], y[1], y[2]}) - m - 0.5);
    const double lastRow = std::floor(std::max({y[0], y[1], y[2]}) + m - 0.5);
    if (firstColumn > lastColumn || firstRow > lastRow) return true;
    if ((lastColumn - firstColumn + 1) * (lastRow - firstRow + 1) > MAX_TESTED_PIXEL_CENTRES) return false;
    for (double row = firstRow; row <= lastRow; ++row)
        for (double column = firstColumn; column <= lastColumn; ++column)
            if (mayCoverPoint(x, y, column + 0.5, row + 0.5)) return false;
    return true;
}

static float clampToUnit(double value)
{
    return float(std::min(1.0, std::max(0.0, value)));
}

// One corner's RGB as OpenGL lights the side `side` of it: the normal into eye space, made
// unit as GL_NORMALIZE does, and turned round for the back.
static bool lightCorner(const FacetLighting& lighting, double side, double nx, double ny, double nz,
                        const float* colour, float* rgb)
{
    double eye[3];
    for (int row = 0; row < 3; ++row) {
        const double* m = lighting.normalMatrix[row];
        eye[row] = m[0] * nx + m[1] * ny + m[2] * nz;
    }
    const double length = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
    if (!(length > 0 && length <= DBL_MAX)) return false;
    const double towards = side / length;
    const SceneLighting& scene = lighting.scene;
    double shade[3] = {scene.ambient[0], scene.ambient[1], scene.ambient[2]};
    for (int i = 0; i < SCENE_LIGHTS; ++i) {
        const double* d = scene.direction[i];
        const double facing = towards * (eye[0] * d[0] + eye[1] * d[1] + eye[2] * d[2]);
        if (facing > 0)
            for (int c = 0; c < 3; ++c) shade[c] += facing * scene.diffuse[i][c];
    }
    for (int c = 0; c < 3; ++c) rgb[c] = clampToUnit(colour[c] * shade[c]);
    return true;
}

bool lightFacetCorners(const FacetLighting& lighting, const float* const p[3], const float* const* vertexNormals,
                       const float* colour, float alpha, float* corners)
{
    if (!(std::isfinite(colour[0]) && std::isfinite(colour[1]) && std::isfinite(colour[2]) && std::isfinite(alpha)))
        return false;
    const double e1[3] = {double(p[1][0]) - p[0][0], double(p[1][1]) - p[0][1], double(p[1][2]) - p[0][2]};
    const double e2[3] = {double(p[2][0]) - p[0][0], double(p[2][1]) - p[0][1], double(p[2][2]) - p[0][2]};
    const double side = windowSide(lighting, e1, e2);
    if (side == 0) return false;
    if (vertexNormals) {
        for (int k = 0; k < 3; ++k) {
            const float* n = vertexNormals[k];
            if (!lightCorner(lighting, side, n[0], n[1], n[2], colour, corners + k * LIT_CORNER_FLOATS)) return false;
        }
    } else {
        // the facet's own direction, which its unit normal only rounds; one colour for all three
        const double cx = e1[1] * e2[2] - e1[2] * e2[1], cy = e1[2] * e2[0] - e1[0] * e2[2],
                     cz = e1[0] * e2[1] - e2[0] * e1[1];
        if (!lightCorner(lighting, side, cx, cy, cz, colour, corners)) return false;
        std::memcpy(corners + LIT_CORNER_FLOATS, corners, 3 * sizeof(float));
        std::memcpy(corners + 2 * LIT_CORNER_FLOATS, corners, 3 * sizeof(float));
    }
    for (int k = 0; k < 3; ++k) {
        float* corner = corners + k * LIT_CORNER_FLOATS;
        corner[3] = clampToUnit(alpha);
        std::memcpy(corner + LIT_CORNER_POSITION, p[k], 3 * sizeof(float));
    }
    return true;
}
