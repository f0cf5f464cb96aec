// Colours of the colour maps at a few places, as their authors published them, for the tests
// to expect: never read off the tables the program samples.
#pragma once

#include "core/color_maps.h"

#include <stdexcept>

// The colour `map` shows at `position`: its table's entry there, as published.
struct PublishedColor {
    int map;
    double position;
    double rgb[3];
};

// viridis, cividis and inferno: matplotlib's lib/matplotlib/_cm_listed.py (_viridis_data,
// _cividis_data, _inferno_data; the copy of matplotlib 3.6.3 in Debian's python3-matplotlib,
// and matplotlib/matplotlib on GitHub), 256 entries each, the tables of the BIDS colormap
// repository and of Nunez, Anderton and Renslow (PLOS ONE 13(7) e0199239). Entry k lies at
// k / 255; matplotlib's own lookup takes entry 128 for 0.5.
// coolwarm: Kenneth Moreland's CoolWarmFloat33.csv (kennethmoreland.com/color-maps,
// "Diverging Color Maps for Scientific Visualization", ISVC 2009), whose rows give the
// position first: 0, 0.25, 0.5 and 1 are its rows 0, 8, 16 and 32.
const PublishedColor PUBLISHED_COLORS[] = {
    {COLOR_MAP_VIRIDIS, 0, {0.267004, 0.004874, 0.329415}},
    {COLOR_MAP_VIRIDIS, 64 / 255.0, {0.229739, 0.322361, 0.545706}},
    {COLOR_MAP_VIRIDIS, 128 / 255.0, {0.127568, 0.566949, 0.550556}},
    {COLOR_MAP_VIRIDIS, 1, {0.993248, 0.906157, 0.143936}},
    {COLOR_MAP_CIVIDIS, 0, {0.000000, 0.135112, 0.304751}},
    {COLOR_MAP_CIVIDIS, 64 / 255.0, {0.263738, 0.307831, 0.422789}},
    {COLOR_MAP_CIVIDIS, 128 / 255.0, {0.488697, 0.485318, 0.471008}},
    {COLOR_MAP_CIVIDIS, 1, {0.995737, 0.909344, 0.217772}},
    {COLOR_MAP_INFERNO, 0, {0.001462, 0.000466, 0.013866}},
    {COLOR_MAP_INFERNO, 64 / 255.0, {0.341500, 0.062325, 0.429425}},
    {COLOR_MAP_INFERNO, 128 / 255.0, {0.735683, 0.215906, 0.330245}},
    {COLOR_MAP_INFERNO, 1, {0.988362, 0.998364, 0.644924}},
    {COLOR_MAP_COOLWARM, 0, {0.2298057, 0.298717966, 0.753683153}},
    {COLOR_MAP_COOLWARM, 0.25, {0.552953156, 0.688929332, 0.995375608}},
    {COLOR_MAP_COOLWARM, 0.5, {0.865395197, 0.86541021, 0.865395561}},
    {COLOR_MAP_COOLWARM, 1, {0.705673158, 0.01555616, 0.150232812}},
};

// The published colour of `map` at `position`; the point must be one of the table's.
inline const PublishedColor& publishedColor(int map, double position)
{
    for (const PublishedColor& color : PUBLISHED_COLORS)
        if (color.map == map && color.position == position) return color;
    throw std::invalid_argument("no published colour at that place");
}
