// The colour map a point-field frame is drawn through: a 1-D texture that each corner samples
// at its place, so that the value, not the colour, runs across a facet.
#include "render/render.h"

#include "core/color_maps.h"
#include "surface/frame_record.h"

#include <GL/gl.h>

#include <cmath>

// Texels 0 to 255 hold the map at even steps, its low end at the centre of the first and its
// high end at the centre of the last; the next ones repeat the high end, so that rounding past
// it blends nothing else in; the rest are the grey of undefined values.
constexpr int FIELD_TEXELS = 512;
constexpr int MAP_TEXELS = 256;
constexpr int GREY_FIRST_TEXEL = 320;
constexpr float GREY_COORDINATE = float((GREY_FIRST_TEXEL + FIELD_TEXELS) / 2) / FIELD_TEXELS;

static void uploadFieldTexture(int map)
{
    static float texels[FIELD_TEXELS][3];
    for (int t = 0; t < FIELD_TEXELS; ++t) {
        if (t >= GREY_FIRST_TEXEL)
            texels[t][0] = texels[t][1] = texels[t][2] = UNDEFINED_VALUE_GREY;
        else
            sampleColorMap(map, t < MAP_TEXELS ? double(t) / (MAP_TEXELS - 1) : 1.0, texels[t]);
    }
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB8, FIELD_TEXELS, 0, GL_RGB, GL_FLOAT, texels);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
}

void beginPlacedFacets(const FrameRecord& frame)
{
    uploadFieldTexture(frame.placeMap);
    // colour = texel x lit grey x 2, alpha the lit colour's
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PRIMARY_COLOR);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1 / PLACED_FACET_GREY);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PRIMARY_COLOR);
    glEnable(GL_TEXTURE_1D);
}

void endPlacedFacets()
{
    glDisable(GL_TEXTURE_1D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1);
}

static float coordinateOfPlace(float place)
{
    const float clamped = place > 1 ? 1 : place >= 0 ? place : 0;
    return (0.5f + clamped * (MAP_TEXELS - 1)) / FIELD_TEXELS;
}

void findFacetCoordinates(const FrameRecord& frame, int facet, float coordinates[3])
{
    const int* corners = frame.facets + 3 * facet;
    const float* places = frame.vertexPlaces;
    const float a = places[corners[0]], b = places[corners[1]], c = places[corners[2]];
    if (std::isnan(a) || std::isnan(b) || std::isnan(c)) {
        coordinates[0] = coordinates[1] = coordinates[2] = GREY_COORDINATE;
        return;
    }
    coordinates[0] = coordinateOfPlace(a);
    coordinates[1] = coordinateOfPlace(b);
    coordinates[2] = coordinateOfPlace(c);
}

const float* findLightingColour(const FrameRecord& frame, int facet, float placedColour[4])
{
    const float* fileColour = frame.facetColors + 4 * facet;
    if (!frame.vertexPlaces) return fileColour;
    placedColour[0] = placedColour[1] = placedColour[2] = PLACED_FACET_GREY;
    placedColour[3] = fileColour[3];
    return placedColour;
}
