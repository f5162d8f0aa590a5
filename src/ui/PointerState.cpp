/*
 * Copies the position, held buttons and modifiers out of a mouse event.
 */
#include "ui/PointerState.h"

#include <QMouseEvent>

PointerState PointerState::of(const QMouseEvent* event)
{
    const QPointF p = event->position();
    return PointerState(p.x(), p.y(), event->buttons(), event->modifiers());
}
