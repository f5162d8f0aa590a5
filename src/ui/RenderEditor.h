#pragma once

#include <QMainWindow>

class RenderWidget;

// The render window: its render widget with menus to render a frame or the clock's whole
// range, save the picture and choose the rendering camera. Escape stops an animation between
// two frames.
class RenderEditor : public QMainWindow {
    Q_OBJECT

public:
    explicit RenderEditor(QWidget* parent = nullptr);
    ~RenderEditor() override;

    RenderWidget* renderWidget() const { return renderWidget_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildMenus();

    RenderWidget* renderWidget_ = nullptr;
};
