// The view fit, the one matrix product every view change goes through, and the reshape
// callback that keeps the window square.
#include "render/render.h"

#include "surface/frame_record.h"

#include <GL/glut.h>

#include <cstdlib>
#include <cstring>

constexpr double VISIBLE_SPAN = 2 * SCENE_HALF_SIDE;

constexpr double FLAT_SIDE_FRACTION = 1e-6;  // of the box's longest side: no extent at all

// The start view looks along the model's x axis with y across and z up, so a surface lying in
// a plane of constant y or z is seen edge-on: nothing shows. Such a box is turned to face the
// eye; a box with extent across and up keeps the view as it is, and so does a line or a point.
static ViewTurn chooseViewTurn(const double* low, const double* high, double extent)
{
    if (!(extent > 0)) return TURN_NONE;
    bool flat[3];
    for (int axis = 0; axis < 3; ++axis) flat[axis] = high[axis] - low[axis] < FLAT_SIDE_FRACTION * extent;
    if (flat[0] || flat[1] == flat[2]) return TURN_NONE;
    return flat[1] ? TURN_FACE_Y : TURN_FACE_Z;
}

// The fitted matrix's rows put in the turned order: facing y, the eye looks from -y with x
// across and z up; facing z, from +z with x across and y up. Both are rotations.
static void turnFittedView(double* matrix, ViewTurn turn)
{
    if (turn == TURN_NONE) return;
    double rows[3][4];
    std::memcpy(rows, matrix, sizeof rows);
    const int depthRow = turn == TURN_FACE_Y ? 1 : 2, upRow = turn == TURN_FACE_Y ? 2 : 1;
    const double depthSign = turn == TURN_FACE_Y ? -1 : 1;
    for (int j = 0; j < 4; ++j) {
        matrix[j] = depthSign * rows[depthRow][j];
        matrix[4 + j] = rows[0][j];
        matrix[8 + j] = rows[upRow][j];
    }
}

void fitView()
{
    const double* low = viewer.scene.bboxMin;
    const double* high = viewer.scene.bboxMax;
    double extent = high[2] - low[2];
    if (high[1] - low[1] > extent) extent = high[1] - low[1];
    if (high[0] - low[0] > extent) extent = high[0] - low[0];
    const double centre[3] = {(low[0] + high[0]) * 0.5, (low[1] + high[1]) * 0.5,
                              (low[2] + high[2]) * 0.5};

    // decided once, by the fit of frame 0, so that "R" later gives the same view
    if (viewer.view.viewTurn == TURN_UNDECIDED) viewer.view.viewTurn = chooseViewTurn(low, high, extent);

    if (viewer.scene.headerViewGiven) {
        // a VIEW matrix is the user's own: taken as it stands, neither scaled nor centred
        std::memcpy(viewer.view.viewMatrix, viewer.scene.headerView, sizeof viewer.view.viewMatrix);
    } else {
        std::memcpy(viewer.view.viewMatrix, viewer.view.defaultViewMatrix, sizeof viewer.view.viewMatrix);
        // a box that is one point has no size to fit: the surface keeps its own coordinates
        if (extent != 0) {
            const double scale = 2 / extent;
            viewer.view.viewMatrix[0] = viewer.view.viewMatrix[5] = viewer.view.viewMatrix[10] = scale;
            viewer.view.viewMatrix[3] = centre[0] * -2 / extent;
            viewer.view.viewMatrix[7] = centre[1] * -2 / extent;
            viewer.view.viewMatrix[11] = centre[2] * -2 / extent;
            turnFittedView(viewer.view.viewMatrix, viewer.view.viewTurn);
        }
    }

    // the default plane cuts through the box's centre; a CLIP item keeps its own shift
    placeUnsetHeaderClip(centre[0]);
    std::memcpy(viewer.view.clipPlane, viewer.scene.headerClip, sizeof viewer.view.clipPlane);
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
    if (std::abs(viewer.window.windowHeight - height) > std::abs(viewer.window.windowWidth - width))
        width = height;
    else
        height = width;
    // asked for on every call; once GLUT reports the square size, this keeps it
    glutReshapeWindow(width, height);
    setDrawingSize(width, height);
}

void setDrawingSize(int width, int height)
{
    viewer.window.windowWidth = width;
    viewer.window.windowHeight = height;
    viewer.window.aspectRatio = double(height) / double(width);
    glViewport(0, 0, width, height);

    const double aspect = viewer.window.aspectRatio;
    if (aspect > 1) {
        viewer.window.pixelScaleX = VISIBLE_SPAN / aspect / width;
        viewer.window.pixelScaleY = VISIBLE_SPAN / height;
    } else {
        viewer.window.pixelScaleX = VISIBLE_SPAN / width;
        viewer.window.pixelScaleY = VISIBLE_SPAN * aspect / height;
    }
}
