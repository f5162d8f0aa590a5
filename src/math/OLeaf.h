#pragma once

#include "math/ONode.h"
#include "math/Pnt3d.h"

#include <GL/gl.h>

// A lattice point of an octree: its world position, set by the octree operation that
// creates it, and its value. A TwistLog value starts unwritten; its creator fills it.
template <class T>
class OLeaf final : public ONode<T> {
public:
    OLeaf() = default;

    OLeaf<T>* find(const OCell&, uint32_t) const override { return nullptr; }
    OLeaf<T>* insert(const OCell&, uint32_t, ONodePool<T>&) override { return nullptr; }

    void drawPoints() const override { glVertex3d(position.x, position.y, position.z); }

    void drawCrosses() const override {
        const double h = 0.1;
        const Pnt3d& p = position;
        glVertex3d(p.x - h, p.y, p.z);
        glVertex3d(p.x + h, p.y, p.z);
        glVertex3d(p.x, p.y - h, p.z);
        glVertex3d(p.x, p.y + h, p.z);
        glVertex3d(p.x, p.y, p.z - h);
        glVertex3d(p.x, p.y, p.z + h);
    }

    Pnt3d position;
    T value;
};
