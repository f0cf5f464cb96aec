// The viewer record, its start values, and the thumb's place on the strip.
#include "core/viewer_state.h"

#include <algorithm>

ViewerState viewer;

void resetViewerState()
{
    viewer = ViewerState();
}

ThumbSpan thumbSpan(int frame, int frameCount)
{
    double left = SLIDER_LEFT;
    if (frameCount > 1) left += double(std::clamp(frame, 0, frameCount - 1)) / (frameCount - 1) * THUMB_TRAVEL;
    return {left, left + STRIP_HEIGHT};
}
