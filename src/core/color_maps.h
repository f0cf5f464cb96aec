// The colour maps a field's values are coloured with, shared by the importer, which colours
// facets, and the viewer, which draws their legend.
#pragma once

enum ColorMapId {
    COLOR_MAP_VIRIDIS,
    COLOR_MAP_CIVIDIS,
    COLOR_MAP_INFERNO,
    COLOR_MAP_COOLWARM,
    COLOR_MAP_GREY,
    COLOR_MAP_COUNT
};

// A published table of colours, evenly spaced from the low end to the high end.
struct ColorMap {
    const char* name;
    int entryCount;
    const float (*entries)[3];
};
extern const ColorMap colorMaps[COLOR_MAP_COUNT];  // color_map_tables.cpp

// The colour of values the map cannot place (NaN): a middle grey.
constexpr float UNDEFINED_VALUE_GREY = 0.5f;

// The map of that name, or -1.
int findColorMap(const char* name);
// The colour at `position` (0 the low end, 1 the high end, clamped), linear between entries.
void sampleColorMap(int map, double position, float rgb[3]);
