#pragma once

#include "graph/NShape.h"
#include "math/Rgb3d.h"
#include "scene/ManipulatorMath.h"

#include <vector>

// The viewport manipulator, ":Gizmo0": handles drawn over the transform of the selected
// objects, grabbed in the viewport to move, rotate and scale them. Its targets are the
// Transform nodes whose "signal" its "transform" plug drives; the last one is the reference
// the handles sit on and every drag step is measured against. A drag step ("p0" to "p1" with
// the handle in "axis") is applied by pulling "update".
class NGizmo : public NShape {
public:
    static const int id = 48;
    static const String& staticTypeName();  // "Gizmo"
    static DagNode* create();

    // Handle numbers; each is also the handle's pick name.
    enum Handle {
        TranslateX = 1, TranslateY = 2, TranslateZ = 3, TranslateScreen = 4,
        RotateX = 11, RotateY = 12, RotateZ = 13, RotateFree = 14,
        ScaleX = 21, ScaleY = 22, ScaleZ = 23, ScaleUniform = 24,
        NoHandle = 0  // the guide lines of the scale group
    };

    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;
    void connectDefaults();

    // The targets in connection order (the last is the reference target).
    std::vector<DagNode*> targets();
    // The active handle's axis on the reference target (unit), zero for other handles.
    Vec3d targetAxis();
    // One drag step from "p0" to "p1" with the active handle, applied to every target.
    void applyDrag();

    // Window coordinates of a world point through a camera node's "model", "proj" and "view".
    static Pnt3d project(DagNode* camera, const Pnt3d& world);
    static Pnt3d unproject(DagNode* camera, const Pnt3d& window);
    static CameraView cameraView(DagNode* camera);
    // The camera a drag is measured with: the first "Camera" below the root, or null.
    static DagNode* dragCamera();

    // The handles a draw shows for the node's switches, in drawing order.
    static std::vector<int> shownHandles(bool isEasy, bool translate, bool rotate, bool scale);
    // A handle's colour in the first (front) or second (hidden parts) pass.
    static Rgb3d handleColour(int handle, bool active, int pass);

    // The arrow and cube display lists, made at the first draw of any manipulator.
    static void buildArrowList();
    static unsigned arrowList();

private:
    struct DrawState;
    // What one drag step works with: the reference target's frame, the handle, the pointer's
    // two world points and the drag camera.
    struct DragStep {
        HandleFrame frame;
        int axis;
        Pnt3d p0, p1;
        DagNode* camera;
        CameraView view;
    };

    void draw();
    bool prepareDraw(DrawState& state);
    void drawTranslate(const DrawState& state);
    void drawRotate(const DrawState& state);
    void drawScale(const DrawState& state);

    static Vec3d axisTranslation(const DragStep& step);
    static void translateTargets(const std::vector<DagNode*>& targets, const Vec3d& d);
    static void scaleTargets(const std::vector<DagNode*>& targets, const DragStep& step);
    static void rotateTargets(const std::vector<DagNode*>& targets, const DragStep& step);
};
