/*
 * Pushes and pops the three OpenGL names of a pick record; each push needs a matching pop.
 */
#include "graph/PickNameRecord.h"

#include <GL/gl.h>

void PickNameRecord::push(Kind kind, int typeId, int index)
{
    glPushName(static_cast<GLuint>(kind));
    glPushName(static_cast<GLuint>(typeId));
    glPushName(static_cast<GLuint>(index));
}

void PickNameRecord::pop()
{
    glPopName();
    glPopName();
    glPopName();
}
