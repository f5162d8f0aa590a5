#pragma once

#include <Qt>

class QMouseEvent;

// The part of a mouse event that the viewport keeps between events. Qt's events cannot be
// copied, and a drag step compares the current event with the previous one.
struct PointerState {
    double x = 0.0;
    double y = 0.0;
    Qt::MouseButtons buttons = Qt::NoButton;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;

    PointerState() = default;
    PointerState(double px, double py, Qt::MouseButtons held = Qt::NoButton,
                 Qt::KeyboardModifiers mods = Qt::NoModifier)
        : x(px), y(py), buttons(held), modifiers(mods) {}

    static PointerState of(const QMouseEvent* event);
    bool has(Qt::KeyboardModifier modifier) const { return modifiers.testFlag(modifier); }
};
