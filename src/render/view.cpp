// The view fit, the one matrix product every view change goes through, and the reshape
// callback that keeps the window square.
#include "render/render.h"

#include <GL/glut.h>

#include <cstdlib>
#include <cstring>

constexpr double VISIBLE_SPAN = 2 * SCENE_HALF_SIDE;

void fitView()
{
    const double* low = viewer.bboxMin;
    const double* high = viewer.bboxMax;
    double extent = high[2] - low[2];
    if (high[1] - low[1] > extent) extent = high[1] - low[1];
    if (high[0] - low[0] > extent) extent = high[0] - low[0];
    const double centre[3] = {(low[0] + high[0]) * 0.5, (low[1] + high[1]) * 0.5,
                              (low[2] + high[2]) * 0.5};

    if (viewer.headerViewGiven) {
        // a VIEW matrix is the user's own: taken as it stands, neither scaled nor centred
        std::memcpy(viewer.viewMatrix, viewer.headerView, sizeof viewer.viewMatrix);
    } else {
        std::memcpy(viewer.viewMatrix, viewer.defaultViewMatrix, sizeof viewer.viewMatrix);
        // a box that is one point has no size to fit: the surface keeps its own coordinates
        if (extent != 0) {
            const double scale = 2 / extent;
            viewer.viewMatrix[0] = viewer.viewMatrix[5] = viewer.viewMatrix[10] = scale;
            viewer.viewMatrix[3] = centre[0] * -2 / extent;
            viewer.viewMatrix[7] = centre[1] * -2 / extent;
            viewer.viewMatrix[11] = centre[2] * -2 / extent;
        }
    }

    // the default plane cuts through the box's centre; a CLIP item keeps its own shift
    if (!viewer.headerClipGiven) viewer.headerClip[3] = centre[0];
    std::memcpy(viewer.clipPlane, viewer.headerClip, sizeof viewer.clipPlane);
}

void multiplyMatrices(const double* left, const double* right, double* result)
{
    // support result aliasing an argument: compute aside, then copy
    double product[16];
    double* target = (result == left || result == right) ? product : result;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += left[4 * i + k] * right[4 * k + j];
            target[4 * i + j] = sum;
        }
    if (target == product) std::memcpy(result, product, sizeof product);
}

void handleReshape(int width, int height)
{
    // the side that changed most decides the square's size; a tie goes to the width
    if (std::abs(viewer.windowHeight - height) > std::abs(viewer.windowWidth - width))
        width = height;
    else
        height = width;
    // asked for on every call; once GLUT reports the square size, this keeps it
    glutReshapeWindow(width, height);
    setDrawingSize(width, height);
}

void setDrawingSize(int width, int height)
{
    viewer.windowWidth = width;
    viewer.windowHeight = height;
    viewer.aspectRatio = double(height) / double(width);
    glViewport(0, 0, width, height);

    const double aspect = viewer.aspectRatio;
    if (aspect > 1) {
        viewer.pixelScaleX = VISIBLE_SPAN / aspect / width;
        viewer.pixelScaleY = VISIBLE_SPAN / height;
    } else {
        viewer.pixelScaleX = VISIBLE_SPAN / width;
        viewer.pixelScaleY = VISIBLE_SPAN * aspect / height;
    }
}
