// The way between the model and the window's pixels: the surface point under a pixel, read
// from the depths the surface leaves, and a model point's place in the window.
#include "render/render.h"

#include <GL/glut.h>

// The model's way to normalised device coordinates, row by row: the scene projection times
// the view, an affine map as the projection is orthographic.
static void readSceneTransform(RowMatrix transform)
{
    GlMatrix projection;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    loadSceneProjection();
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    RowMatrix rows;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) rows[4 * i + j] = projection[4 * j + i];
    multiplyMatrices(rows, viewer.view.viewMatrix, transform);
}

// Solves the transform's upper 3 x 3 for the model point whose device coordinates are `device`;
// false for a view scaled to nothing.
static bool invertTransform(const RowMatrix m, const double* device, double* point)
{
    const double b[3] = {device[0] - m[3], device[1] - m[7], device[2] - m[11]};
    // the cofactors of the rows' 3 x 3, by Cramer's rule
    const double c00 = m[5] * m[10] - m[6] * m[9], c01 = m[6] * m[8] - m[4] * m[10], c02 = m[4] * m[9] - m[5] * m[8];
    const double determinant = m[0] * c00 + m[1] * c01 + m[2] * c02;
    if (determinant == 0) return false;
    const double inverse[9] = {c00, m[2] * m[9] - m[1] * m[10], m[1] * m[6] - m[2] * m[5],
                               c01, m[0] * m[10] - m[2] * m[8], m[2] * m[4] - m[0] * m[6],
                               c02, m[1] * m[8] - m[0] * m[9],  m[0] * m[5] - m[1] * m[4]};
    for (int i = 0; i < 3; ++i)
        point[i] = (inverse[3 * i] * b[0] + inverse[3 * i + 1] * b[1] + inverse[3 * i + 2] * b[2]) / determinant;
    return true;
}

bool pickSurfacePoint(int x, int y, double* point)
{
    const int width = viewer.window.windowWidth, height = viewer.window.windowHeight;
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    makeCurrentFrameResident();
    drawSurfaceDepths();
    const int row = height - 1 - y;
    float depth = 1;
    glReadPixels(x, row, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    // a frame that waits in the back buffer to be shown gets its picture back
    if (frameWaitsToBeShown()) drawFrameScene(viewer.options.showStrip != SWITCH_OFF);
    // the clear depth: no facet there
    if (!(depth < 1)) return false;
    RowMatrix transform;
    readSceneTransform(transform);
    const double device[3] = {2 * (x + 0.5) / width - 1, 2 * (row + 0.5) / height - 1, 2 * double(depth) - 1};
    return invertTransform(transform, device, point);
}

void projectToWindow(const double* point, double* pixel)
{
    RowMatrix m;
    readSceneTransform(m);
    const double deviceX = m[0] * point[0] + m[1] * point[1] + m[2] * point[2] + m[3];
    const double deviceY = m[4] * point[0] + m[5] * point[1] + m[6] * point[2] + m[7];
    pixel[0] = (deviceX + 1) / 2 * viewer.window.windowWidth;
    pixel[1] = (deviceY + 1) / 2 * viewer.window.windowHeight;
}
