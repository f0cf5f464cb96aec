// The OpenGL state that stays for the whole run: depth test, clear colour, material and lights.
#include "render/render.h"

#include <GL/gl.h>

// Handed to OpenGL once; the lights are directional (w = 0).
static const GLfloat MATERIAL_COLOUR[4] = {1, 1, 1, 1};
static const GLfloat LIGHT0_POSITION[4] = {1, 0, 1, 0};
static const GLfloat LIGHT0_DIFFUSE[4] = {0.5f, 0.5f, 0.5f, 1};
static const GLfloat LIGHT0_AMBIENT[4] = {0.3f, 0.3f, 0.3f, 1};
static const GLfloat LIGHT0_SPECULAR[4] = {0, 0, 0, 0};
static const GLfloat LIGHT1_POSITION[4] = {0, 0, 1, 0};
static const GLfloat LIGHT1_DIFFUSE[4] = {0.5f, 0.5f, 0.5f, 1};

void setUpOpenGlState()
{
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    const float* background = palette[viewer.backgroundColor];
    glClearColor(background[0], background[1], background[2], background[3]);
    glEnable(GL_NORMALIZE);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, MATERIAL_COLOUR);
    glEnable(GL_LIGHTING);
    glLightfv(GL_LIGHT0, GL_POSITION, LIGHT0_POSITION);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, LIGHT0_DIFFUSE);
    glLightfv(GL_LIGHT0, GL_AMBIENT, LIGHT0_AMBIENT);
    glLightfv(GL_LIGHT1, GL_POSITION, LIGHT1_POSITION);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, LIGHT1_DIFFUSE);
    glLightfv(GL_LIGHT0, GL_SPECULAR, LIGHT0_SPECULAR);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
}
