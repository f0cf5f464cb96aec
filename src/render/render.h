// Rendering: the view fit and matrix product, the reshape callback, the display callback with
// its pacing, the control strip and the text labels.
#pragma once

#include "app/viewer_state.h"

struct FrameRecord;

// ---- view.cpp ----
void fitView();
// result = left * right; result may be left or right.
void multiplyMatrices(const double* left, const double* right, double* result);
void handleReshape(int width, int height);

// ---- draw_frame.cpp ----
void displayFrame();
// Blending and the depth test for the frame's facets, and for a blended redraw their depth
// order; true when the redraw is blended.
bool prepareFacetDrawing(const FrameRecord& frame);

// ---- facet_drawing.cpp ----
// Unit normal of the triangle p0 p1 p2 by its corners' order; (1, 0, 0) when it has no area
// or a corner is not finite.
void computeFacetNormal(const float* p0, const float* p1, const float* p2, float* normal);
// The facets and outlines of a redraw, in file order or, blended, in viewer.depthOrder's:
// in batches of client arrays where nothing between two facets changes OpenGL's state.
void drawFacets(const FrameRecord& frame, bool blended);
// The same picture one facet at a time, straight from the frame's arrays.
void drawFacetsOneByOne(const FrameRecord& frame, bool blended);

// ---- depth_sort.cpp ----
// qsort order of two DepthEntry keys: -1, 1, or 0 when equal or either is not a number.
int compareDepth(const void* a, const void* b);
// Sorts count entries by compareDepth in exactly the order the C library's qsort gives them
// (glibc's merge sort), ties and not-a-number keys included, with scratch holding at least
// count entries; allocates nothing.
void sortDepthEntries(DepthEntry* entries, DepthEntry* scratch, int64_t count);
// Fills viewer.depthOrder with the frame's facets, farthest from the viewer first.
void sortFacetsBackToFront(const FrameRecord& frame);

// ---- window_overlay.cpp ----
// Saves both matrices and sets up window fractions; the matrix mode is then GL_MODELVIEW.
void beginWindowOverlay();
// Restores both matrices; the matrix mode is then GL_PROJECTION.
void endWindowOverlay();

// ---- control_panel.cpp ----
void drawControlPanel();

// ---- text_labels.cpp ----
void drawTextLabels();
