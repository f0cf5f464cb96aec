// Probe mode: a click on the surface names its nearest vertex and the value there of the field
// the frame is coloured by, beside the vertex and on the standard output.
#include "ui/ui.h"

#include "core/viewer_state.h"
#include "render/render.h"
#include "surface/frame_record.h"

#include <GL/glut.h>

#include <cmath>
#include <cstdio>
#include <string>

static std::string formatNumber(double value)
{
    if (std::isnan(value)) return "NaN";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// "(x, y, z)  FIELD VALUE  t = TIME", the field and the time where the frame has them.
static std::string describeProbe(const FrameProbe& probe, int frameIndex)
{
    const double* vertex = viewer.probe.vertex;
    std::string text = "(" + formatNumber(vertex[0]) + ", " + formatNumber(vertex[1]) + ", " + formatNumber(vertex[2]) + ")";
    if (!probe.field.empty())
        text += "  " + probe.field + " " + (probe.valueFound ? formatNumber(probe.value) : "unknown");
    const std::vector<std::string>& times = viewer.options.timeLabels;
    if (size_t(frameIndex) < times.size() && !times[size_t(frameIndex)].empty()) text += "  " + times[size_t(frameIndex)];
    return text;
}

void toggleProbeMode()
{
    viewer.probe.active = !viewer.probe.active;
    viewer.probe.shown = false;
}

void probeSurfaceAt(int x, int y)
{
    viewer.probe.shown = false;
    double point[3];
    FrameProbe probe;
    if (!pickSurfacePoint(x, y, point)) return;
    const int frameIndex = viewer.movie.currentFrame;
    if (!probeFrame(frameIndex, point, probe)) return;
    const float* vertex = frameTable[frameIndex].vertices + 3 * int64_t(probe.vertex);
    for (int k = 0; k < 3; ++k) viewer.probe.vertex[k] = vertex[k];
    viewer.probe.frame = frameIndex;
    viewer.probe.text = describeProbe(probe, frameIndex);
    viewer.probe.shown = true;
    std::printf("meshreel: probe %s\n", viewer.probe.text.c_str());
    std::fflush(stdout);
}
