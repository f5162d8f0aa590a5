#pragma once

#include <QMainWindow>

#include <memory>
#include <vector>

class CameraSelector;
class QRadioButton;
class QVBoxLayout;

// Chooses the rendering camera: one radio button per camera of the scene, each bound to that
// camera's "rendering" flag. The buttons exclude each other and the one of the camera that
// renders now is checked, so choosing another clears the old choice.
class RenderPreferences : public QMainWindow {
    Q_OBJECT

public:
    explicit RenderPreferences(QWidget* parent = nullptr);
    ~RenderPreferences() override;

    // Drops the old buttons and makes one per camera under the root, in pre-order.
    void rebuild();
    const std::vector<QRadioButton*>& buttons() const { return buttons_; }

private:
    void clearOtherChoices(const CameraSelector* chosen);

    QVBoxLayout* layout_ = nullptr;
    std::vector<QRadioButton*> buttons_;
    std::vector<std::unique_ptr<CameraSelector>> selectors_;
};
