/*
 * Sets the fixed-function OpenGL state in one call; like any GL call it acts on whichever context
 * is current, so the caller makes the right one current first.
 */
#include "ui/FixedGLState.h"

#include <GL/gl.h>

void FixedGLState::apply()
{
    glClearColor(0.647f, 0.647f, 0.647f, 0.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);

    glEnable(GL_COLOR_MATERIAL);
    const GLfloat specular[] = {1.0f, 1.0f, 1.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 50.0f);
    // Vertex colours drive the diffuse material, while specular stays white with shininess 50.
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);

    glEnable(GL_LIGHTING);
    const GLenum lights[] = {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3};
    const GLfloat diffuse[4][4] = {{0.1f, 0.1f, 0.1f, 1.0f},
                                   {0.6f, 1.0f, 0.6f, 1.0f},
                                   {1.0f, 0.6f, 0.6f, 1.0f},
                                   {1.0f, 1.0f, 1.0f, 1.0f}};
    for (GLenum light : lights) glEnable(light);
    // Light 0 is a dim grey, 1 greenish, 2 reddish and 3 white; their positions are not set here.
    for (int i = 0; i < 4; ++i) glLightfv(lights[i], GL_DIFFUSE, diffuse[i]);

    glPointSize(4.0f);
}
