#pragma once

#include "math/Mat4d.h"
#include "math/Pnt3d.h"
#include "math/Quaternion.h"
#include "ui/PointerState.h"

struct GLViewState;

// The viewport's orbit camera: an orientation, a pivot, a roll about the viewing axis and the
// eye's distance from the pivot, turned into the projection and model-view matrices of every
// paint and pick. In camera mode it turns mouse drags into rotate, roll, zoom, pan and dolly
// steps; which one is fixed by the pointer's place at the first move after a press.
//
// The view math works on the GLViewState it is given and on matrices computed here, so
// everything but applyView*, drawOverlay and the circle list runs without an OpenGL context.
class Trackball {
public:
    enum DragMode { Rotate = 0, RollOrPan = 1, ZoomOrDolly = 2, Undecided = 3 };

    static constexpr double degreesPerRadian = 57.29577951308232;
    static constexpr double fieldOfView = 50.0;

    // The first part of the object: the view rotation.
    Quaternion orientation;
    Pnt3d centre{0.0, 0.0, 0.0};
    double roll = 0.0;
    double distance = 10.0;
    double innerRadius = 0.55;
    double outerRadius = 0.85;
    double zNear = 0.01;
    double zFar = 100.0;
    double scale = 1.0;
    double extentX = 1.0;
    double extentY = 1.0;
    // Distance of the last pointer position from the view centre, view units. Zero until the
    // first press, so a view saved before any mouse work holds a defined number.
    double pointerRadius = 0.0;
    // Undecided until the first press: the overlay then shows no step as active.
    int dragMode = Undecided;

    explicit Trackball(GLViewState* state);

    // The start view; the guide radii, pointerRadius and dragMode keep their values.
    void reset();
    // Aspect values from the viewport in the state (an empty side counts as one pixel).
    void updateAspect();

    // Window pixel (y downwards) to view units: centre 0, half the shorter side 1.
    Pnt3d toView(double px, double py) const;
    // View point to window position (depth 0).
    Pnt3d toWindow(double vx, double vy) const;

    // gluPerspective(50, w / h, zNear, zFar) as a matrix.
    Mat4d perspectiveMatrix() const;
    // Translation by -distance, roll, the orientation's rotation, translation by -centre.
    Mat4d viewMatrix() const;
    // The angle (degrees) and axis of the orientation's rotation as the view applies it.
    void orientationAngleAxis(double& degrees, Vec3d& axis) const;

    // OpenGL (current context needed): the projection, light positions and model-view of a
    // paint, then the read-back into the state.
    void applyViewWithLights();
    // The same for a pick: no lights, and the perspective multiplied onto the pick matrix.
    void applyView();
    void drawOverlay();

    void mousePress(const PointerState& event);
    // One drag step from previous to current.
    void mouseMove(const PointerState& previous, const PointerState& current);

private:
    void apply(bool withLights);
    void readBack();

    // gluUnProject with the state's matrices and viewport; false when they are singular.
    bool unproject(double wx, double wy, double wz, Pnt3d& out) const;

    void zoom(const Pnt3d& a, const Pnt3d& b, double d);
    void rollStep(const Pnt3d& a, const Pnt3d& b);
    void dolly(const Pnt3d& a, const Pnt3d& b, const Pnt3d& eye, double d);
    void pan(const Pnt3d& eye, const Pnt3d& p0, const Pnt3d& p1);
    void rotate(const Pnt3d& eye, const Pnt3d& p0, const Pnt3d& p1);
    // The point where the line from eye along direction meets the sphere of radius rho about
    // the centre (nearer root); false when the line misses it.
    bool sphereHit(const Pnt3d& eye, const Pnt3d& through, double rho, Vec3d& onSphere) const;

    static void makeCircleList();
    void drawCentre() const;
    void drawCircles() const;

    GLViewState* state_;
};
