/*
 * Maps between a world window (xmin_ to xmax_, ymin_ to ymax_) and widget pixels, and paints
 * everything from the current item's "ci" key list and the clock node's plugs. Painting goes
 * background, axis, grid, frame line, then keys and sampled segments, so later layers lie on top.
 * A plain left press edits keys through NCurve and reports a scene change. Ctrl drags change the
 * window through setWorldWindow, which only stores it and queues a repaint. No curve shows until
 * setCurve is given an item.
 */
#include "ui/CECurveView.h"

#include "commands/UserInterface.h"
#include "graph/DagNode.h"
#include "scene/CurveInterpolation.h"
#include "scene/NCurve.h"
#include "ui/CEDataItem.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <list>
#include <vector>

namespace {

// Far enough outside any window to stand for "off the view", small enough for the painter's
// fixed-point coordinates and for the conversion to int to be defined.
constexpr double pixelLimit = 1 << 22;
// A grid never has more lines than this per axis, whatever the window's numbers.
constexpr int maxGridLines = 4096;
// Wider than any grid label.
constexpr int gridMargin = 256;

// NaN goes to 0 because clamp would pass it through and converting NaN to int is undefined; a
// zero-width window with x equal to xmin_ gives 0/0 here, while infinities clamp to plus or minus
// pixelLimit.
int truncatedPixel(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(v, -pixelLimit, pixelLimit));
}

const QColor midGrey(189, 189, 189);
const QColor lightGrey(230, 230, 230);
const QColor darkGrey(128, 128, 128);

}  // namespace

CECurveView::CECurveView(DagNode*, QWidget* parent) : QWidget(parent) {
    setBackgroundRole(QPalette::Window);
    setFocusPolicy(Qt::ClickFocus);
}

int CECurveView::toPixelX(double x) const {
    // xmin_ lands on pixel 0 and xmax_ on width(): with the default window -10 to 10 and a
    // 200-pixel widget, x = 5 gives 200 * 15 / 20 = 150.
    return truncatedPixel(width() * (x - xmin_) / (xmax_ - xmin_));
}

int CECurveView::toPixelY(double y) const {
    // y is flipped so that ymax_ is the top row: with -10 to 10 and a height of 100, y = 5 gives
    // 100 * 5 / 20 = 25.
    return truncatedPixel(height() * (ymax_ - y) / (ymax_ - ymin_));
}

QPoint CECurveView::toPixel(const Pnt2d& p) const { return QPoint(toPixelX(p.x), toPixelY(p.y)); }

// The inverse map, without truncation: px = 0 gives xmin_ and px = width() gives xmax_.
double CECurveView::toWorldX(int px) const { return xmin_ + px * (xmax_ - xmin_) / width(); }

double CECurveView::toWorldY(int py) const { return ymax_ - py * (ymax_ - ymin_) / height(); }

Pnt2d CECurveView::toWorld(const QPoint& p) const { return Pnt2d(toWorldX(p.x()), toWorldY(p.y())); }

// The four values are stored as given, with no ordering enforced, and update() only queues the
// repaint.
void CECurveView::setWorldWindow(double xmin, double ymin, double xmax, double ymax) {
    xmin_ = xmin;
    ymin_ = ymin;
    xmax_ = xmax;
    ymax_ = ymax;
    update();
}

// Each step doubles, and every third one adds half a step, which turns 2 into 5 rather than 4. For
// a span of 37 the steps go 1, 2, 5, 10, 20; the next, 50, is not below 37, so 20 is returned. The
// negated test also returns for a NaN span, and the isinf test ends the loop for a huge span.
double CECurveView::gridStep(double span) {
    double step = 1.0;
    for (int m = 2;; ++m) {
        const double next = 2.0 * step + (m % 3 == 0 ? step / 2.0 : 0.0);
        if (!(next < span) || std::isinf(next)) return step;
        step = next;
    }
}

void CECurveView::setCurve(CEDataItem* item) {
    // Only a different item loses its mark; choosing the same item again keeps it marked.
    if (currentItem_ != nullptr && currentItem_ != item) {
        currentItem_->setSelected(false);
        currentItem_->update();
    }
    currentItem_ = item;
    update();
}

void CECurveView::frameView() {
    if (currentItem_ == nullptr) return;
    const std::list<Pnt2d>& keys = currentItem_->node()->getPnt2dList("ci");
    // With fewer than two keys, or with all keys on one x or one y, there is no extent to fit and
    // the window is left as it is.
    if (keys.size() < 2) return;
    double x0 = keys.front().x, x1 = x0, y0 = keys.front().y, y1 = y0;
    for (const Pnt2d& k : keys) {
        x0 = std::min(x0, k.x);
        x1 = std::max(x1, k.x);
        y0 = std::min(y0, k.y);
        y1 = std::max(y1, k.y);
    }
    if (x1 - x0 < 1e-16 || y1 - y0 < 1e-16) return;
    // Each half-extent grows by about 4%: keys from x = 0 to 100 give cx = 50 and a half-width of
    // 52.03, so the window runs from about -2.03 to 102.03.
    const double widen = 1.04060401;  // 1.01^4
    const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
    setWorldWindow(cx + widen * (x0 - cx), cy + widen * (y0 - cy), cx + widen * (x1 - cx),
                   cy + widen * (y1 - cy));
}

void CECurveView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    int sf = 0, ef = 0, f = 0;
    // Without a clock node, the start frame, end frame and current frame all fall back to 0.
    if (DagNode* clock = DagNode::findNodeByPath(":Clock0")) {
        sf = clock->getInt("sf");
        ef = clock->getInt("ef");
        f = clock->getInt("f");
    }
    const int w = width(), h = height();
    const int left = toPixelX(sf), right = toPixelX(ef);
    painter.setPen(Qt::NoPen);
    // QRect built from two points includes both corners, so right - 1 and left - 1 keep the grey
    // fills from overlapping the frame-range fill at its edges.
    painter.fillRect(QRect(QPoint(left, 0), QPoint(right - 1, h)), midGrey);
    painter.fillRect(QRect(QPoint(0, 0), QPoint(left - 1, h)), lightGrey);
    painter.fillRect(QRect(QPoint(right, 0), QPoint(w, h)), lightGrey);
    // The x axis is a 2-pixel band at world y = 0, drawn before the grid so the grid lines lie
    // over it.
    const int axis = toPixelY(0.0);
    painter.fillRect(QRect(0, axis, w, 2), darkGrey);
    drawGrid(painter);
    painter.setPen(QPen(Qt::black, 1));
    const int frame = toPixelX(f);
    painter.drawLine(frame, 0, frame, h);
    drawCurve(painter);
}

void CECurveView::drawGrid(QPainter& painter) {
    // Steps come from the world span of 40 pixels, so the grid keeps about the same pixel spacing
    // while zooming: -10 to 10 over 400 pixels makes 40 pixels 2 units, and gridStep(2) returns 1.
    const double stepY = gridStep(std::fabs(toWorldY(40) - toWorldY(0)));
    const double stepX = gridStep(std::fabs(toWorldX(40) - toWorldX(0)));
    // Lines further than this outside the window show neither line nor label: the runs below
    // start there instead of at the origin, so a window far from the origin costs no more.
    const double marginY = std::fabs(toWorldY(gridMargin) - toWorldY(0));
    const double marginX = std::fabs(toWorldX(gridMargin) - toWorldX(0));
    const int w = width(), h = height();
    painter.setPen(darkGrey);
    gridRuns(ymin_, ymax_, stepY, marginY, [&](double y) {
        const int py = toPixelY(y);
        painter.fillRect(QRect(0, py, w, 1), darkGrey);
        // Y labels sit at the left edge with their baseline on the line; x labels below sit on the
        // bottom edge.
        painter.drawText(QPoint(0, py), QString::number(y, 'g', 6));
    });
    gridRuns(xmin_, xmax_, stepX, marginX, [&](double x) {
        const int px = toPixelX(x);
        painter.fillRect(QRect(px, 0, 1, h), darkGrey);
        painter.drawText(QPoint(px, h), QString::number(x, 'g', 6));
    });
}

// The multiples of step from step upwards while below hi, then from step downwards while above
// lo (step itself twice), leaving out those more than margin outside [lo, hi].
template <class Draw>
void CECurveView::gridRuns(double lo, double hi, double step, double margin, Draw&& draw) {
    // For lo = 1000, hi = 1100, margin = 50 and step = 10, the upward run starts at floor(95) and
    // draws 950 to 1090. The downward run starts at min(1, 115) = 1, so v = 10 is not above 1000
    // and it stops at once.
    const double up = std::max(1.0, std::floor((lo - margin) / step));
    // Each run draws at most maxGridLines values, so a tiny step against a wide window stops early
    // instead of running on; the negated comparison also stops at once on NaN.
    for (int i = 0; i < maxGridLines; ++i) {
        const double v = (up + i) * step;
        if (!(v < hi)) break;
        draw(v);
    }
    const double down = std::min(1.0, std::ceil((hi + margin) / step));
    for (int i = 0; i < maxGridLines; ++i) {
        const double v = (down - i) * step;
        if (!(v > lo)) break;
        draw(v);
    }
}

void CECurveView::drawCurve(QPainter& painter) {
    if (currentItem_ == nullptr) return;
    const std::list<Pnt2d>& list = currentItem_->node()->getPnt2dList("ci");
    // The vector gives indexed access to consecutive pairs, while the list itself still goes to
    // the interpolation.
    const std::vector<Pnt2d> keys(list.begin(), list.end());
    if (keys.empty()) return;
    painter.setPen(QPen(Qt::red, 2));
    painter.setBrush(Qt::black);
    for (const Pnt2d& key : keys) {
        const QPoint p = toPixel(key);
        painter.drawRect(QRect(p - QPoint(2, 2), p + QPoint(1, 1)));
    }
    painter.setPen(QPen(Qt::black, 2));
    // Segments join neighbours in list order, so nothing is drawn before the first key or after
    // the last.
    for (size_t k = 1; k < keys.size(); ++k) drawSegment(painter, list, keys[k - 1], keys[k]);
}

// The samples come from the interpolation the Curve node computes with, not from its plugs:
// its "x" is the clock's time, and writing it would move the scene to another frame.
void CECurveView::drawSegment(QPainter& painter, const std::list<Pnt2d>& keys, const Pnt2d& k0,
                              const Pnt2d& k1) {
    const QPoint p0 = toPixel(k0), p1 = toPixel(k1);
    const int w = width(), h = height();
    // A segment is skipped only when both ends lie beyond the same edge; one crossing the view
    // diagonally with both ends outside is still sampled.
    if ((p0.x() < 0 && p1.x() < 0) || (p0.x() > w && p1.x() > w) || (p0.y() < 0 && p1.y() < 0) ||
        (p0.y() > h && p1.y() > h))
        return;
    // About one sample per 2 pixels of the longer pixel extent: a segment 100 wide and 30 tall
    // gets n = 50, that is 51 samples. Under 4 pixels, n is 1 (just the two ends), which also
    // keeps l / n from dividing by zero.
    int n = std::max(std::abs(p1.x() - p0.x()), std::abs(p1.y() - p0.y())) / 2;
    if (n < 2) n = 1;
    QPolygon samples;
    samples.reserve(n + 1);
    for (int l = 0; l <= n; ++l) {
        const double x = k0.x + (static_cast<double>(l) / n) * (k1.x - k0.x);
        double y = 0.0;
        // An x where the interpolation reports failure is left out, so the polyline joins the
        // samples on either side of it.
        if (!interpolateKeys(keys, x, y)) continue;
        samples << toPixel(Pnt2d(x, y));
    }
    painter.drawPolyline(samples);
}

void CECurveView::mousePressEvent(QMouseEvent* event) {
    // Ctrl with a press only records the position, so a Ctrl drag never adds or removes keys.
    const QPoint pointer = event->position().toPoint();
    if (currentItem_ != nullptr && event->button() == Qt::LeftButton &&
        !(event->modifiers() & Qt::ControlModifier))
        editKeyAt(pointer);
    // Kept for every button so that the next move measures its delta from here.
    lastMousePosition_ = pointer;
}

void CECurveView::editKeyAt(const QPoint& pointer) {
    DagNode* curve = currentItem_->node();
    const std::list<Pnt2d>& keys = curve->getPnt2dList("ci");
    // The first key in list order within keyHitDistance is removed; only when none is hit is a key
    // set at the pointer's world point.
    for (const Pnt2d& key : keys) {
        const QPoint p = toPixel(key);
        if (std::abs(p.x() - pointer.x()) <= keyHitDistance &&
            std::abs(p.y() - pointer.y()) <= keyHitDistance) {
            // x is copied before removeKey, since removing can destroy the list element that key
            // refers to; the return follows at once for the same reason.
            const double x = key.x;
            NCurve::removeKey(curve, x);
            keysChanged();
            return;
        }
    }
    NCurve::setKey(curve, toWorld(pointer));
    keysChanged();
}

void CECurveView::keysChanged() {
    update();
    UserInterface::sceneChanged();
}

void CECurveView::scaleWindow(double ax, double ay) {
    // Scales about the window's centre: a factor of 2 turns -10 to 10 into -20 to 20, and a factor
    // below 1 zooms in.
    const double cx = (xmin_ + xmax_) / 2.0, cy = (ymin_ + ymax_) / 2.0;
    setWorldWindow(cx + ax * (xmin_ - cx), cy + ay * (ymin_ - cy), cx + ax * (xmax_ - cx),
                   cy + ay * (ymax_ - cy));
}

void CECurveView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pointer = event->position().toPoint();
    const QPoint last = lastMousePosition_;
    if (event->modifiers() & Qt::ControlModifier) {
        const Qt::MouseButtons held = event->buttons();
        if (held & Qt::LeftButton) {
            // Ctrl + left drag scales both axes alike: each pixel moved up multiplies the window
            // by 1.01 and zooms out; 10 pixels up gives about 1.105.
            const double a = std::pow(1.01, last.y() - pointer.y());
            scaleWindow(a, a);
        } else if (held & Qt::MiddleButton) {
            // The world offset between the last and the current pointer is subtracted, so the
            // point under the pointer stays under it.
            const Pnt2d from = toWorld(last), to = toWorld(pointer);
            const double dx = to.x - from.x, dy = to.y - from.y;
            setWorldWindow(xmin_ - dx, ymin_ - dy, xmax_ - dx, ymax_ - dy);
        } else if (held & Qt::RightButton) {
            // Moving left widens the x range and moving down widens the y range, each axis on its
            // own.
            scaleWindow(std::pow(1.01, last.x() - pointer.x()), std::pow(1.01, pointer.y() - last.y()));
        }
    }
    // Updated without Ctrl too, so a Ctrl drag begun mid-move starts from the latest position.
    lastMousePosition_ = pointer;
}

void CECurveView::keyPressEvent(QKeyEvent* event) {
    // Other keys go on to the window (Escape closes it).
    if (event->key() == Qt::Key_Space && currentItem_ != nullptr)
        frameView();
    else
        QWidget::keyPressEvent(event);
}
