/*
 * Builds an aiming frame in stages, each plug computed from plugs earlier in the chain: "pos" and
 * "target" give "z", "up" with "z" gives "y", "y" and "z" give "x", the three axes give "mat", and
 * "mat" yields the Euler angles. compute handles one plug per call and reads the stages it needs
 * through their plugs.
 */
#include "scene/NConstraintAim.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "scene/AimFrame.h"
#include "scene/EulerRotation.h"
#include "scene/PlugBounds.h"

const String& NConstraintAim::staticTypeName() {
    static const String name("ConstraintAim");
    return name;
}

DagNode* NConstraintAim::create() { return new NConstraintAim(); }

void NConstraintAim::init() {
    DataBlock* block = dataBlock();
    block->addSignal("signal", false, true);
    block->addVec3d(Vec3d(0, 0, 1), "up", true, true);
    block->addPnt3d(Pnt3d(0, 0, 0), "target", false, true);
    block->addPnt3d(Pnt3d(0, 0, 0), "pos", false, true);
    for (const char* axis : {"x", "y", "z"}) block->addVec3d(Vec3d(0, 0, 0), axis, false, true);
    for (const char* angle : {"rx", "ry", "rz"})
        block->addDouble(0.0, -DoubleBound, DoubleBound, angle, false, true);
    block->addMat4d(Mat4d::identity(), "mat", false, true);
    block->affects("pos", "z");
    block->affects("target", "z");
    block->affects("up", "y");
    block->affects("z", "y");
    block->affects("y", "x");
    block->affects("z", "x");
    block->affects("x", "mat");
    block->affects("y", "mat");
    block->affects("z", "mat");
    block->affects("mat", "rx");
    block->affects("mat", "ry");
    // "ry" depends on "rz" as well as on "mat", so an out-of-date "rz" also makes "ry" out of
    // date, and "rz" is computed first when "ry" is read.
    block->affects("rz", "ry");
    block->affects("mat", "rz");
}

void NConstraintAim::compute(Plug* plug) {
    const String& name = plug->name();
    if (name == "z") {
        const Pnt3d pos = getPnt3d("pos");
        setVec3d("z", AimFrame::zAxis(pos, getPnt3d("target")));
    } else if (name == "y") {
        const Vec3d up = getVec3d("up");
        setVec3d("y", AimFrame::yAxis(up, getVec3d("z")));
    } else if (name == "x") {
        const Vec3d y = getVec3d("y");
        setVec3d("x", AimFrame::xAxis(y, getVec3d("z")));
    } else if (name == "mat") {
        const Vec3d x = getVec3d("x");
        const Vec3d y = getVec3d("y");
        setMat4d("mat", AimFrame::matrix(x, y, getVec3d("z")));
    } else if (name == "rz") {
        setDouble("rz", eulerAnglesOf(getMat4d("mat")).z);
    } else if (name == "ry") {
        // from the z angle as stored in its plug, so the three angles agree with each other
        const Mat4d m = getMat4d("mat");
        // "rz" is stored in degrees, hence the conversion to radians before eulerYOf uses it.
        setDouble("ry", eulerYOf(m, getDouble("rz") * DegreesToRadians));
    } else if (name == "rx") {
        setDouble("rx", eulerAnglesOf(getMat4d("mat")).x);
    }
}
