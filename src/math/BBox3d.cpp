/*
 * Face tables for BBox3d, and its drawing as six immediate-mode GL quads.
 */
#include "math/BBox3d.h"

#include <GL/gl.h>

const Vec3d BBox3d::FaceNormal[6] = {Vec3d(0, 0, 1), Vec3d(0, 0, -1), Vec3d(0, 1, 0),
                                     Vec3d(0, -1, 0), Vec3d(1, 0, 0), Vec3d(-1, 0, 0)};

// Indices use corner()'s bits: the +z face takes corners 4 to 7, all with bit 2 set.
const int BBox3d::FaceCorner[6][4] = {
    {7, 6, 4, 5}, {1, 0, 2, 3}, {3, 2, 6, 7}, {5, 4, 0, 1}, {7, 5, 1, 3}, {2, 0, 4, 6}};

void BBox3d::draw() const {
    glBegin(GL_QUADS);
    for (int f = 0; f < 6; ++f) {
        glNormal3d(FaceNormal[f].x, FaceNormal[f].y, FaceNormal[f].z);
        for (int k : FaceCorner[f]) {
            const Pnt3d p = corner(k);
            glVertex3d(p.x, p.y, p.z);
        }
    }
    glEnd();
}
