// Rendering: the view fit and matrix product, the reshape callback, the display callback with
// its pacing, the control strip and the text labels.
#pragma once

#include "app/viewer_state.h"

// ---- view.cpp ----
void fitView();
// result = left * right; result may be left or right.
void multiplyMatrices(const double* left, const double* right, double* result);
void handleReshape(int width, int height);

// ---- draw_frame.cpp ----
void displayFrame();
int compareDepth(const void* a, const void* b);

// ---- control_panel.cpp ----
void drawControlPanel();

// ---- text_labels.cpp ----
void drawTextLabels();
