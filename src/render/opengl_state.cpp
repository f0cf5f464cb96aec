// The OpenGL state that stays for the whole run: depth test, clear colour, material and lights.
#include "render/render.h"

#include <GL/gl.h>

#include <cmath>

// Handed to OpenGL once; the lights are directional (w = 0). The material follows the current
// colour as ambient and diffuse colour; it has no specular colour and no emission, so the
// lights' specular colours never show.
static const GLfloat MATERIAL_COLOUR[4] = {1, 1, 1, 1};
static const GLfloat MODEL_AMBIENT[4] = {0.2f, 0.2f, 0.2f, 1};
static const GLfloat NO_COLOUR[4] = {0, 0, 0, 1};
static const GLfloat LIGHT0_POSITION[4] = {1, 0, 1, 0};
static const GLfloat LIGHT0_DIFFUSE[4] = {0.5f, 0.5f, 0.5f, 1};
static const GLfloat LIGHT0_AMBIENT[4] = {0.3f, 0.3f, 0.3f, 1};
static const GLfloat LIGHT0_SPECULAR[4] = {0, 0, 0, 0};
static const GLfloat LIGHT1_POSITION[4] = {0, 0, 1, 0};
static const GLfloat LIGHT1_DIFFUSE[4] = {0.5f, 0.5f, 0.5f, 1};
static const GLfloat LIGHT1_AMBIENT[4] = {0, 0, 0, 1};
static const GLenum SCENE_LIGHT_NAMES[SCENE_LIGHTS] = {GL_LIGHT0, GL_LIGHT1};
static const GLfloat* const SCENE_LIGHT_DIFFUSE[SCENE_LIGHTS] = {LIGHT0_DIFFUSE, LIGHT1_DIFFUSE};

void setUpOpenGlState()
{
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    const float* background = palette[viewer.display.backgroundColor];
    glClearColor(background[0], background[1], background[2], background[3]);
    glEnable(GL_NORMALIZE);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, MATERIAL_COLOUR);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, NO_COLOUR);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, NO_COLOUR);
    glEnable(GL_LIGHTING);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, MODEL_AMBIENT);
    glLightfv(GL_LIGHT0, GL_POSITION, LIGHT0_POSITION);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, LIGHT0_DIFFUSE);
    glLightfv(GL_LIGHT0, GL_AMBIENT, LIGHT0_AMBIENT);
    glLightfv(GL_LIGHT1, GL_POSITION, LIGHT1_POSITION);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, LIGHT1_DIFFUSE);
    glLightfv(GL_LIGHT1, GL_AMBIENT, LIGHT1_AMBIENT);
    glLightfv(GL_LIGHT0, GL_SPECULAR, LIGHT0_SPECULAR);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
}

// OpenGL keeps a light's position in the eye space of the model-view matrix it was given
// under, so the directions are asked back rather than taken from the constants.
bool readSceneLighting(SceneLighting& lighting)
{
    for (int c = 0; c < 3; ++c)
        lighting.ambient[c] = MODEL_AMBIENT[c] + LIGHT0_AMBIENT[c] + LIGHT1_AMBIENT[c];
    for (int i = 0; i < SCENE_LIGHTS; ++i) {
        GLfloat position[4];
        glGetLightfv(SCENE_LIGHT_NAMES[i], GL_POSITION, position);
        const double length = std::sqrt(double(position[0]) * position[0] + double(position[1]) * position[1] +
                                        double(position[2]) * position[2]);
        if (position[3] != 0 || !(length > 0)) return false;
        for (int c = 0; c < 3; ++c) {
            lighting.direction[i][c] = position[c] / length;
            lighting.diffuse[i][c] = SCENE_LIGHT_DIFFUSE[i][c];
        }
    }
    return true;
}
