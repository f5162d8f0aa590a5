/*
 * Paints the playback timeline and turns presses and drags into frame changes. Each paint and each
 * jump builds a fresh TimelineScale from the clock editor's start and end frames and the current
 * size, so the mapping follows resizes and range changes with no stored state. Painting goes
 * background, inner field, ticks and labels with the marker, key marks, then the bevel over all of
 * them.
 */
#include "ui/FrameSlider.h"

#include "graph/DagNode.h"
#include "scene/NCurve.h"
#include "ui/ClockEditor.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <list>

namespace {

const QColor background(230, 230, 230);
const QColor inner(189, 189, 189);
const QColor tickGray(160, 160, 164);
// The band drawn in place of single ticks is the midpoint of the tick grey and the inner grey,
// (174, 174, 176).
const QColor bandGray((160 + 189) / 2, (160 + 189) / 2, (164 + 189) / 2);
const QColor keyMark(168, 0, 0);
const QColor bevelDark(114, 98, 98);
const QColor bevelLight(237, 224, 224);

// Frames far outside the widget are drawn clamped a little beyond its edges: nothing of them
// shows, and the painter never sees coordinates it cannot hold.
int drawable(long long x, int width) {
    // For a 200-pixel widget, -500 becomes -16 and 10^9 becomes 216.
    if (x < -16) return -16;
    if (x > width + 16) return width + 16;
    return static_cast<int>(x);
}

// Fills the inclusive pixel ranges x0..x1, y0..y1; an empty range fills nothing.
void fill(QPainter& p, int x0, int x1, int y0, int y1, const QColor& colour) {
    if (x1 < x0 || y1 < y0) return;
    p.fillRect(QRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1), colour);
}

// The selected nodes, each Transform parent put in front, then every node with its children:
// the nodes whose curves animate the selection.
std::list<DagNode*> keyedNodes() {
    std::list<DagNode*> selected;
    DagNode::selection(selected);
    // Parents are pushed onto a copy, so the selection is walked unchanged; a parent of two
    // selected nodes goes in twice, as does a selected Transform whose child is also selected.
    std::list<DagNode*> owners = selected;
    for (DagNode* node : selected) {
        DagNode* parent = node->parent();
        if (parent != nullptr && parent->typeName() == "Transform") owners.push_front(parent);
    }
    std::list<DagNode*> nodes;
    for (DagNode* owner : owners) owner->collectTree(1, nodes);
    return nodes;
}

}  // namespace

FrameSlider::FrameSlider(ClockEditor* editor) : QWidget(editor), editor_(editor) {
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Window);
}

TimelineScale FrameSlider::scale() const {
    return TimelineScale(editor_->startFrame(), editor_->endFrame(), width(), height());
}

void FrameSlider::mousePressEvent(QMouseEvent* e) {
    // Flooring rather than truncating makes a point just left of the widget -1, not column 0.
    jumpToFrameUnder(static_cast<int>(std::floor(e->position().x())));
}

// Moves arrive only while a button is held (no mouse tracking).
void FrameSlider::mouseMoveEvent(QMouseEvent* e) {
    jumpToFrameUnder(static_cast<int>(std::floor(e->position().x())));
}

void FrameSlider::jumpToFrameUnder(int x) {
    const std::optional<int> frame = scale().frameAt(x);
    // Where frameAt gives no frame, the frame, focus and view stay as they were.
    if (!frame) return;
    editor_->setFrame(*frame);
    Q_EMIT repaintglwidget();
    setFocus();
    update();
}

void FrameSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    const int w = width();
    const int h = height();
    fill(painter, 0, w - 1, 0, h - 1, background);
    // The inner field leaves 4 pixels at the top and left and 5 at the right and bottom, room for
    // the bevel.
    fill(painter, 4, w - 6, 4, h - 6, inner);
    drawTicks(painter);
    drawKeyMarks(painter, scale());
    drawBevel(painter);
}

void FrameSlider::drawKeyMarks(QPainter& painter, const TimelineScale& scale) {
    const int w = width();
    const int h = height();
    for (DagNode* node : keyedNodes()) {
        // Only curve nodes carry keys; each point of their "ci" list is marked at the frame its x
        // names.
        if (node->typeId() != NCurve::id) continue;
        for (const Pnt2d& key : node->getPnt2dList("ci")) {
            // Keys far outside any frame number are no frames at all: nothing to mark.
            if (!(std::fabs(key.x) < 1e12)) continue;
            const int x = drawable(scale.xOf(static_cast<long long>(key.x)), w);
            fill(painter, x, x, 4, h - 6, keyMark);
        }
    }
}

void FrameSlider::drawBevel(QPainter& painter) {
    const int w = width();
    const int h = height();
    // Dark top and left edges and light bottom and right edges, two pixels each, make a sunken
    // frame; the last two fills repaint the outer columns in the background colour.
    fill(painter, 2, w - 4, 2, 2, bevelDark);
    fill(painter, 2, w - 5, 3, 3, bevelDark);
    fill(painter, 2, 2, 4, h - 4, bevelDark);
    fill(painter, 3, 3, 4, h - 5, bevelDark);
    fill(painter, 4, w - 4, h - 5, h - 5, bevelLight);
    fill(painter, 3, w - 4, h - 4, h - 4, bevelLight);
    fill(painter, w - 5, w - 5, 4, h - 6, bevelLight);
    fill(painter, w - 4, w - 4, 3, h - 6, bevelLight);
    fill(painter, 0, 1, 0, h - 2, background);
    fill(painter, w - 3, w - 1, 0, h - 2, background);
}

void FrameSlider::drawTicks(QPainter& painter) {
    const TimelineScale s = scale();
    const int w = width();
    const int h = height();
    // For a 24-pixel-high slider, ticks run from row 15 (18 - 3) to row 19 (18 - 5 + 6).
    const int tickTop = 3 * h / 4 - 3;
    const int tickBottom = 3 * h / 4 - 5 + h / 4;
    // The marker column is found first so ticks and labels landing on it are held back and drawn
    // over the marker afterwards.
    const int cx = drawable(s.xOf(editor_->currentFrame()), w);

    bool frameTickUnderMarker = false;
    if (!s.hasSingleTicks()) {
        fill(painter, 0, w - 1, tickTop, tickBottom, bandGray);
    } else {
        // Single ticks only when frames are two pixels apart or more: at most W / 2 of them.
        for (long long v = s.start(); v <= s.end(); ++v) {
            const int x = drawable(s.xOf(v), w);
            if (x == cx)
                frameTickUnderMarker = true;
            else if (3 < x && x < w - 5)
                fill(painter, x, x, tickTop, tickBottom, tickGray);
        }
    }

    bool labelUnderMarker = false;
    const long long step = s.labelStep();
    if (step > 0) {
        QFont font("AnyStyle");
        // Half the height less 7, at least 1: a 24-pixel slider gets 5-point labels.
        font.setPointSize(h / 2 - 7 > 0 ? h / 2 - 7 : 1);
        painter.setFont(font);
        // Labels sit on multiples of step: start 0, end 100 and step 10 give eleven, 0 to 100.
        for (long long i = s.start() / step; i <= s.end() / step; ++i) {
            const long long v = i * step;
            const int x = drawable(s.xOf(v), w);
            if (x == cx)
                labelUnderMarker = true;
            else if (3 < x && x < w - 5)
                fill(painter, x, x + 1, h / 2, 2 * (h / 2) - 6, tickGray);
            painter.setPen(Qt::black);
            painter.drawText(QPoint(x, h / 2 - 1), QString::number(v));
            painter.setPen(Qt::NoPen);
        }
    }

    // The marker is markerWidth pixels wide from its frame's column and nearly full height; a
    // held-back label tick or frame tick is then drawn over it in grey so it still shows.
    fill(painter, cx, cx + s.markerWidth() - 1, 3, h - 4, Qt::black);
    if (labelUnderMarker) fill(painter, cx, cx + 1, h / 2, 2 * (h / 2) - 6, tickGray);
    if (frameTickUnderMarker) fill(painter, cx, cx, tickTop, tickBottom, tickGray);
}
