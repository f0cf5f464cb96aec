// The colour map a point-field frame is drawn through: a 1-D texture that each corner samples
// at its place, so that the value, not the colour, runs across a facet.
#include "render/render.h"

#include "core/color_maps.h"
#include "surface/frame_record.h"

#include <GL/gl.h>

#include <cmath>

void makeFieldTexels(int map, unsigned char texels[FIELD_TEXELS][3])
{
    for (int t = 0; t < FIELD_TEXELS; ++t) {
        float rgb[3] = {UNDEFINED_VALUE_GREY, UNDEFINED_VALUE_GREY, UNDEFINED_VALUE_GREY};
        if (t < FIELD_GREY_FIRST_TEXEL)
            sampleColorMap(map, t < FIELD_MAP_TEXELS ? double(t) / (FIELD_MAP_TEXELS - 1) : 1.0, rgb);
        for (int c = 0; c < 3; ++c) texels[t][c] = (unsigned char)std::lround(rgb[c] * 255);
    }
}

static void uploadFieldTexture(int map)
{
    unsigned char texels[FIELD_TEXELS][3];
    makeFieldTexels(map, texels);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB8, FIELD_TEXELS, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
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
    return (0.5f + clamped * (FIELD_MAP_TEXELS - 1)) / FIELD_TEXELS;
}

void findFacetCoordinates(const FrameRecord& frame, int facet, float coordinates[3])
{
    const int* corners = frame.facets + 3 * facet;
    const float* places = frame.vertexPlaces;
    const float a = places[corners[0]], b = places[corners[1]], c = places[corners[2]];
    if (std::isnan(a) || std::isnan(b) || std::isnan(c)) {
        coordinates[0] = coordinates[1] = coordinates[2] = FIELD_GREY_COORDINATE;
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
