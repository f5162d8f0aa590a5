#include "ui/RenderPreferences.h"

#include "graph/DagNode.h"
#include "ui/CameraSelector.h"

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
    int k = 0;
    for (DagNode* camera : cameras) {
        auto* button = new QRadioButton(QString("Camera %1").arg(k++), centralWidget());
        selectors_.push_back(std::make_unique<CameraSelector>(camera));
        connect(button, &QRadioButton::toggled, selectors_.back().get(), &CameraSelector::select);
        // Pressed, not checked: showing the current choice must not write it again.
        if (camera->plug("rendering") != nullptr && camera->getBool("rendering")) button->setDown(true);
        buttons_.push_back(button);
        layout_->addWidget(button);
    }
}
