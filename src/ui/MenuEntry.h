#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QObject>
#include <QString>

// Adds an entry to a menu, after a separator when asked: its label, its shortcut (none when
// empty), and the slot of the receiver it calls.
template <class Receiver, class Slot>
QAction* addEntry(QMenu* menu, const char* label, const QKeySequence& shortcut, Receiver* receiver, Slot slot,
                  bool separatorBefore = false) {
    if (separatorBefore) menu->addSeparator();
    QAction* action = menu->addAction(QString::fromLatin1(label));
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    QObject::connect(action, &QAction::triggered, receiver, slot);
    return action;
}
