/*
 * Builds the contents of the camera-choice window. rebuild replaces its radio buttons with one per
 * camera under the scene root and checks the one that RenderWidget::renderingCamera picks. Each
 * button drives a CameraSelector held in selectors_. When a button is checked, the other cameras'
 * rendering flags are cleared, so renderingCamera then finds the chosen camera.
 */
#include "ui/RenderPreferences.h"

#include "graph/DagNode.h"
#include "ui/CameraSelector.h"
#include "ui/RenderWidget.h"

#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

#include <list>

RenderPreferences::RenderPreferences(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("RenderPreferences");
    auto* central = new QWidget(this);
    layout_ = new QVBoxLayout(central);
    setCentralWidget(central);
}

RenderPreferences::~RenderPreferences() = default;

void RenderPreferences::rebuild() {
    // Each old button is removed from the layout and deleted here, so a rebuild never leaves stale
    // buttons.
    for (QRadioButton* button : buttons_) {
        layout_->removeWidget(button);
        delete button;
    }
    buttons_.clear();
    // The buttons that used the selectors are gone with them.
    selectors_.clear();

    DagNode* root = DagNode::root();
    if (root == nullptr) return;
    std::list<DagNode*> cameras;
    root->findDescendantsByType("Camera", cameras);
    // This may be null, and then no button starts checked.
    DagNode* current = RenderWidget::renderingCamera();
    int k = 0;
    for (DagNode* camera : cameras) {
        auto* button = new QRadioButton(QString("Camera %1").arg(k++), centralWidget());
        button->setAutoExclusive(true);
        // Checked before it is bound: showing the current choice writes nothing.
        button->setChecked(camera == current);
        // The selector lives until the next rebuild, so the pointer the lambda captures stays
        // valid as long as its button does.
        selectors_.push_back(std::make_unique<CameraSelector>(camera));
        CameraSelector* selector = selectors_.back().get();
        connect(button, &QRadioButton::toggled, selector, &CameraSelector::select);
        connect(button, &QRadioButton::toggled, this, [this, selector](bool checked) {
            if (checked) clearOtherChoices(selector);
        });
        buttons_.push_back(button);
        layout_->addWidget(button);
    }
}

// A later camera whose flag is still set would be rendered in place of the chosen one.
void RenderPreferences::clearOtherChoices(const CameraSelector* chosen) {
    for (const std::unique_ptr<CameraSelector>& selector : selectors_) {
        if (selector.get() == chosen) continue;
        DagNode* camera = selector->camera();
        // Selectors whose camera has left the scene are skipped, and the plug check keeps getBool
        // off a flag the camera lacks.
        if (selector->stillInScene() && camera->plug("rendering") != nullptr && camera->getBool("rendering"))
            selector->select(false);
    }
}
