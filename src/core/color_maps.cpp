// Looking colour maps up by name and reading colours off them.
#include "core/color_maps.h"

#include <cstring>

int findColorMap(const char* name)
{
    for (int map = 0; map < COLOR_MAP_COUNT; ++map)
        if (std::strcmp(colorMaps[map].name, name) == 0) return map;
    return -1;
}

void sampleColorMap(int map, double position, float rgb[3])
{
    const ColorMap& table = colorMaps[map];
    // NaN fails both tests and ends at the low end
    const double clamped = position > 1 ? 1 : position >= 0 ? position : 0;
    const double place = clamped * (table.entryCount - 1);
    const int below = place >= table.entryCount - 1 ? table.entryCount - 2 : int(place);
    const double weight = place - below;
    for (int c = 0; c < 3; ++c)
        rgb[c] = float(table.entries[below][c] * (1 - weight) + table.entries[below + 1][c] * weight);
}
