// The viewer record, its start values and the palette.
#include "core/viewer_state.h"

const float palette[PALETTE_SIZE][4] = {
    {0, 0, 0, 1},       {0, 0, 1, 1},     {0, 1, 0, 1},     {0, 1, 1, 1},
    {1, 0, 0, 1},       {1, 0, 1, 1},     {1, 0.5f, 0, 1},  {0.6f, 0.6f, 0.6f, 1},
    {0.3f, 0.3f, 0.3f, 1}, {0.3f, 0.8f, 1, 1}, {0.5f, 1, 0.5f, 1}, {0.5f, 1, 1, 1},
    {1, 0.5f, 0.5f, 1}, {1, 0.5f, 1, 1},  {1, 1, 0, 1},     {1, 1, 1, 1},
};

ViewerState viewer;

void resetViewerState()
{
    viewer = ViewerState();
}
