#pragma once

#include <QObject>

class DagNode;

// Binds one radio button of the render preferences to its camera's "rendering" flag.
class CameraSelector : public QObject {
    Q_OBJECT

public:
    explicit CameraSelector(DagNode* camera) : camera_(camera) {}

    DagNode* camera() const { return camera_; }
    // Whether the camera is still a camera under the root (it may have been deleted).
    bool stillInScene() const;

public slots:
    // Sets the camera's "rendering" and prints the path and the value read back. A camera that
    // has left the scene since the button was made is not touched.
    void select(bool checked);

private:
    DagNode* camera_;
};
