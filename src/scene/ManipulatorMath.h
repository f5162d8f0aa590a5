#pragma once

#include "math/Mat2i.h"
#include "math/Mat4d.h"
#include "math/Pnt2d.h"
#include "math/Pnt3d.h"
#include "math/Vec3d.h"

// The geometry of the manipulator's handles and of one drag step, kept free of any GL context
// so that it can be computed (and tested) without a window.

// A camera's projection onto the window: model-view, projection and viewport rectangle
// (x, y, width, height), as gluProject and gluUnProject take them.
struct CameraView {
    Mat4d model = Mat4d::identity();
    Mat4d proj = Mat4d::identity();
    Mat2i view;

    // Window coordinates: x and y in pixels with y upwards, z the depth in [0, 1].
    Pnt3d project(const Pnt3d& world) const;
    Pnt3d unproject(const Pnt3d& window) const;
    // The first two window coordinates; the depth is not used by the drag.
    Pnt2d screen(const Pnt3d& world) const;
};

// The frame the handles are drawn in: the reference target's origin and its axes made unit
// length (a zero axis stays zero), so the handles ignore the target's scale.
struct HandleFrame {
    Pnt3d c;
    Vec3d X, Y, Z;

    static HandleFrame of(const Mat4d& matChild);
    // Columns X, Y, Z and c.
    Mat4d matrix() const;
    // The axis a per-axis handle works along: X for 1, 11, 21; Y for 2, 12, 22; Z for 3, 13, 23;
    // zero for any other number.
    Vec3d axis(int handle) const;
};

// The camera's right (R) and up (U) directions in world coordinates, from the rows of its
// model-view's 3x3 block divided by the lengths of its columns.
void screenRightUp(const Mat4d& modelView, Vec3d& R, Vec3d& U);

// Handle scale for constant screen size: a tenth of the centre's depth along the viewing
// direction of the model-view. False when the model-view cannot be inverted.
bool handleSize(const Mat4d& modelView, const Pnt3d& c, double& size);

// The pointer motion from S0 to S1 measured along the screen line from SC towards SA (the
// screen image of one world unit along the handle's axis), in world units along the axis.
// False when that image is too short to measure against (|SA - SC|^2 < 1e-12).
bool screenLineStep(const Pnt2d& SC, const Pnt2d& SA, const Pnt2d& S0, const Pnt2d& S1, double& t);

// Scale factors never reach zero or below: a target with a zero scale has no inverse.
constexpr double MinimumScaleFactor = 1e-6;
double boundedScaleFactor(double f);

// The uniform scale handle's factor for a pointer step S0 -> S1 in a viewport: 1 plus or minus
// the step's length over the viewport's larger side (minus for a step left or down on balance),
// bounded below; 1 for a viewport of no size.
double uniformScaleFactor(const Pnt2d& S0, const Pnt2d& S1, const Mat2i& view);

// Positive when the pointer turns clockwise about SC on the screen.
double screenTurn(const Pnt2d& SC, const Pnt2d& S0, const Pnt2d& S1);

// acos clamped to [0, pi].
double angleFromCosine(double kappa);

// Half the rotation angle of a free rotation step in the screen plane. False when S0 or S1
// lies on the centre, where the step has no direction.
bool freeRotationHalfAngle(const Pnt2d& SC, const Pnt2d& S0, const Pnt2d& S1, double& half);

// Half the rotation angle of a step about the axis D through c, seen from the eye E: p0 and p1
// are carried along the eye's lines of sight onto the plane through c normal to D. False when
// a line of sight runs parallel to that plane (or D is zero).
bool axisRotationHalfAngle(const Pnt3d& c, const Vec3d& D, const Pnt3d& E, const Pnt3d& p0,
                           const Pnt3d& p1, double turn, double& half);

// The rotation by 2 half about the axis n (right-handed), as the matrix of the quaternion
// (cos half, n sin half).
Mat4d dragRotation(const Vec3d& n, double half);
