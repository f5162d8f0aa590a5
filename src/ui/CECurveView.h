#pragma once

#include "math/Pnt2d.h"

#include <QPoint>
#include <QWidget>

#include <list>

class CEDataItem;
class DagNode;
class QPainter;

// The plot of the curve editor: the clock's frame range and current frame as background, the
// x axis, a grid with labels and the chosen curve, in a world window that Ctrl + drag zooms and
// pans. A left click adds a key at the pointer or removes the key under it.
class CECurveView : public QWidget {
    Q_OBJECT

public:
    CECurveView(DagNode* node, QWidget* parent);

    // World <-> pixel mapping of the current window and widget size. Pixels beyond the int
    // range that drawing can take are held at its edge.
    int toPixelX(double x) const;
    int toPixelY(double y) const;
    QPoint toPixel(const Pnt2d& p) const;
    double toWorldX(int px) const;
    double toWorldY(int py) const;
    Pnt2d toWorld(const QPoint& p) const;

    double xMin() const { return xmin_; }
    double yMin() const { return ymin_; }
    double xMax() const { return xmax_; }
    double yMax() const { return ymax_; }
    void setWorldWindow(double xmin, double ymin, double xmax, double ymax);
    CEDataItem* currentItem() const { return currentItem_; }
    // Shows nothing of any curve from now on (its nodes are going away).
    void forgetCurve() { currentItem_ = nullptr; }

    // The grid step for a world span of 40 pixels: the largest of 1, 2, 5, 10, 20, 50, ...
    // below the span; 1 for a span of 1 or less.
    static double gridStep(double span);
    // Within this distance in pixels on both axes, a click hits a key.
    static const int keyHitDistance = 3;

public slots:
    void setCurve(CEDataItem* item);
    void frameView();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void drawGrid(QPainter& painter);
    template <class Draw>
    static void gridRuns(double lo, double hi, double step, double margin, Draw&& draw);
    void drawCurve(QPainter& painter);
    void drawSegment(QPainter& painter, const std::list<Pnt2d>& keys, const Pnt2d& k0, const Pnt2d& k1);
    void editKeyAt(const QPoint& pointer);
    // The plot redraws, and so do the windows that show the scene the keys animate.
    void keysChanged();
    void scaleWindow(double ax, double ay);

    double xmin_ = -10.0;
    double ymin_ = -10.0;
    double xmax_ = 10.0;
    double ymax_ = 10.0;
    // What is kept of the last press or move: only its position is used.
    QPoint lastMousePosition_;
    CEDataItem* currentItem_ = nullptr;
};
