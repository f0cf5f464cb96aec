// The offscreen framebuffer an export draws into, in the context of a GLUT window never shown.
#define GL_GLEXT_PROTOTYPES 1
#include "export/export.h"

#include "core/fatal.h"
#include "render/render.h"

#include <GL/freeglut.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>
#include <vector>

static int targetSide = 0;
static std::vector<unsigned char> bottomUpRows;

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

void createOffscreenTarget(int side)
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
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    if (side > largest)
        fatalError(EXIT_CODE_NO_DRAWING, "meshreel: --size %d is more than this OpenGL draws (%d)\n",
                   side, int(largest));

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
    setDrawingSize(side, side);
    targetSide = side;
    bottomUpRows.resize(size_t(side) * size_t(side) * 4);
}

void readOffscreenPixels(unsigned char* rgb)
{
    // RGBA is the framebuffer's own layout, which Mesa copies as it stands; RGB it would
    // convert pixel by pixel, slower than the loop below
    glReadPixels(0, 0, targetSide, targetSide, GL_RGBA, GL_UNSIGNED_BYTE, bottomUpRows.data());
    const size_t side = size_t(targetSide);
    // OpenGL counts rows from the bottom, pictures from the top
    for (size_t y = 0; y < side; ++y) {
        const unsigned char* from = bottomUpRows.data() + (side - 1 - y) * side * 4;
        unsigned char* to = rgb + y * side * 3;
        for (size_t x = 0; x < side; ++x, from += 4, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
}
