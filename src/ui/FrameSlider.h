#pragma once

#include "ui/TimelineScale.h"

#include <QWidget>

class ClockEditor;
class QPainter;

// The timeline of the playback bar: frame ticks with labels, the current frame, and marks at
// the keys of the curves that animate the selected nodes. A click or a drag jumps to the frame
// under the pointer.
class FrameSlider : public QWidget {
    Q_OBJECT

public:
    explicit FrameSlider(ClockEditor* editor);

    // The scale of the current start and end frames at the current size.
    TimelineScale scale() const;
    // Frame ticks, labels and the current-frame marker.
    void drawTicks(QPainter& painter);

signals:
    void repaintglwidget();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void jumpToFrameUnder(int x);
    void drawKeyMarks(QPainter& painter, const TimelineScale& scale);
    void drawBevel(QPainter& painter);

    ClockEditor* editor_;
};
