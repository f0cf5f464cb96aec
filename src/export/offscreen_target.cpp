// The offscreen framebuffer an export draws into, in the context of a GLUT window never shown.
#define GL_GLEXT_PROTOTYPES 1
#include "export/export.h"

#include "core/fatal.h"
#include "render/render.h"
#include "surface/frame_record.h"

#include <GL/freeglut.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// The framebuffer drawn into, `antialias` times the picture's side, and for an antialiased
// picture one of the picture's own size for the strip and the labels that go over it.
static struct {
    int side = 0;
    int antialias = 1;
    GLuint drawn = 0;
    GLuint overlay = 0;
    std::vector<unsigned char> bottomUpRows;  // side x side RGBA
    std::vector<unsigned char> largeRows;     // the drawn framebuffer's RGBA, when antialiased
} offscreen;

// GLUT wants a display callback for a window; nothing is ever drawn in this one.
static void drawNothing()
{
}

static bool hasExtension(const char* name)
{
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions && std::strstr(extensions, name);
}

// Framebuffer objects came with OpenGL 3.0; older drivers offer them as an extension.
static bool hasFramebufferObjects()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return (version && version[0] >= '3' && version[1] == '.') ||
           hasExtension("GL_ARB_framebuffer_object");
}

static GLuint makeRenderbuffer(GLenum format, int side)
{
    GLuint buffer = 0;
    glGenRenderbuffers(1, &buffer);
    glBindRenderbuffer(GL_RENDERBUFFER, buffer);
    glRenderbufferStorage(GL_RENDERBUFFER, format, side, side);
    return buffer;
}

// A framebuffer of side x side pixels, bound; ends the program when OpenGL cannot make it.
static GLuint makeFramebuffer(int side)
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // 8 bits a channel and a 24-bit depth buffer, as the window's visual has
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              makeRenderbuffer(GL_RGBA8, side));
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              makeRenderbuffer(GL_DEPTH_COMPONENT24, side));
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        fatalError(EXIT_CODE_NO_DRAWING, "meshreel: no offscreen framebuffer of %d x %d pixels\n",
                   side, side);
    // Mesa stores a window's rows the other way up, which breaks rasterization ties the other
    // way; a framebuffer stored as a window's gives the window's very pixels
    if (hasExtension("GL_MESA_framebuffer_flip_y"))
        glFramebufferParameteri(GL_FRAMEBUFFER, GL_FRAMEBUFFER_FLIP_Y_MESA, GL_TRUE);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    return framebuffer;
}

// The largest side OpenGL draws: its renderbuffers and its viewport both bound it.
static int largestDrawnSide()
{
    GLint renderbuffer = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    return std::min({int(renderbuffer), int(viewport[0]), int(viewport[1])});
}

void createOffscreenTarget(int side, int antialias)
{
    // the same modes as the viewer's window, so the context offers the same drawing
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(1, 1);
    glutCreateWindow("meshreel export");
    glutDisplayFunc(drawNothing);
    // GLUT maps a new window at once; the hide takes effect when its events are handled
    glutHideWindow();
    glutMainLoopEvent();
    if (!hasFramebufferObjects())
        fatalError(EXIT_CODE_NO_DRAWING, "meshreel: this OpenGL cannot draw offscreen\n");
    const int largest = largestDrawnSide();
    if (side > largest)
        fatalError(EXIT_CODE_NO_DRAWING, "meshreel: --size %d is more than this OpenGL draws (%d)\n",
                   side, largest);
    const int drawnSide = side * antialias;
    if (drawnSide > largest)
        fatalError(EXIT_CODE_NO_DRAWING,
                   "meshreel: --size %d with --antialias %d draws %d pixels a side, more than this OpenGL draws (%d)\n",
                   side, antialias, drawnSide, largest);

    offscreen.side = side;
    offscreen.antialias = antialias;
    resizeBuffer(offscreen.bottomUpRows, uint64_t(side) * uint64_t(side) * 4, "the offscreen picture");
    if (antialias > 1) {
        offscreen.overlay = makeFramebuffer(side);
        resizeBuffer(offscreen.largeRows, uint64_t(drawnSide) * uint64_t(drawnSide) * 4, "the antialiased picture");
    }
    offscreen.drawn = makeFramebuffer(drawnSide);
    setDrawingSize(drawnSide, drawnSide);
}

// The bound framebuffer's pixels of the picture's size, RGB, rows from the top.
static void readPictureRows(unsigned char* rgb)
{
    // RGBA is the framebuffer's own layout, which Mesa copies as it stands; RGB it would
    // convert pixel by pixel, slower than the loop below
    const size_t side = size_t(offscreen.side);
    glReadPixels(0, 0, GLsizei(side), GLsizei(side), GL_RGBA, GL_UNSIGNED_BYTE, offscreen.bottomUpRows.data());
    // OpenGL counts rows from the bottom, pictures from the top
    for (size_t y = 0; y < side; ++y) {
        const unsigned char* from = offscreen.bottomUpRows.data() + (side - 1 - y) * side * 4;
        unsigned char* to = rgb + y * side * 3;
        for (size_t x = 0; x < side; ++x, from += 4, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
}

// Whether anything goes over the scene: the strip, the colour legend or a label of the frame.
static bool hasOverlay(bool withStrip)
{
    if (withStrip || isColorLegendShown()) return true;
    for (const TextLabel* label : frameTable[viewer.movie.currentFrame].labels)
        if (label) return true;
    return false;
}

// The strip, the legend and the labels alone at the picture's size, on pixels cleared transparent, so
// that the averaging takes their opaque pixels over the scene's; drawn unblended, as over the
// scene, they are opaque wherever they are.
static void drawOverlayAlone(bool withStrip)
{
    glBindFramebuffer(GL_FRAMEBUFFER, offscreen.overlay);
    setDrawingSize(offscreen.side, offscreen.side);
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPopAttrib();
    glDisable(GL_BLEND);
    if (withStrip) drawControlPanel();
    drawColorLegend();
    drawTextLabels();
    glReadPixels(0, 0, offscreen.side, offscreen.side, GL_RGBA, GL_UNSIGNED_BYTE, offscreen.bottomUpRows.data());
}

// Drawn n times larger without the strip and the labels and averaged down, with the strip and
// the labels over it as drawn at the picture's own size: they come out as without
// antialiasing, and only the scene is smoothed.
static void drawAntialiasedFrame(bool withStrip, unsigned char* rgb)
{
    const int side = offscreen.side, n = offscreen.antialias;
    glBindFramebuffer(GL_FRAMEBUFFER, offscreen.drawn);
    setDrawingSize(side * n, side * n);
    drawSurfaceOnly(float(n));
    glReadPixels(0, 0, side * n, side * n, GL_RGBA, GL_UNSIGNED_BYTE, offscreen.largeRows.data());
    const bool overlay = hasOverlay(withStrip);
    if (overlay) drawOverlayAlone(withStrip);
    averagePixelBlocks({offscreen.largeRows.data(), overlay ? offscreen.bottomUpRows.data() : nullptr, side, n, rgb});
}

void drawOffscreenFrame(bool withStrip, unsigned char* rgb)
{
    if (offscreen.antialias > 1) {
        drawAntialiasedFrame(withStrip, rgb);
        return;
    }
    drawFrameScene(withStrip);
    readPictureRows(rgb);
}
