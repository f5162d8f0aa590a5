/*
 * Turns key presses into command runs and history walks: Return hands a non-empty line to the
 * interpreter, records it and moves the history cursor past the newest entry, while Up and Down
 * step that cursor, with the end position standing for an empty field.
 */
#include "ui/CommandEditor.h"

#include "commands/Command.h"

#include <QKeyEvent>

CommandEditor::CommandEditor(QWidget* parent) : QLineEdit(parent) {}

void CommandEditor::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
        runLine();
        break;
    case Qt::Key_Up:
        recallOlder();
        break;
    case Qt::Key_Down:
        recallNewer();
        break;
    default:
        QLineEdit::keyPressEvent(e);
    }
}

void CommandEditor::runLine() {
    const QString line = text();
    if (line.isEmpty()) return;
    history_.append(line);
    // Pointing past the newest entry again means the next Up shows the line just run, whichever
    // entry was recalled before.
    cursor_ = static_cast<int>(history_.size());
    Command::execute(String(line.toLocal8Bit().constData()));
    Q_EMIT repaintglwidget();
    clear();
}

void CommandEditor::recallOlder() {
    if (history_.isEmpty()) return;
    if (cursor_ > 0) --cursor_;
    setText(history_.at(cursor_));
}

void CommandEditor::recallNewer() {
    const int end = static_cast<int>(history_.size());
    if (cursor_ >= end) return;
    ++cursor_;
    if (cursor_ == end)
        clear();
    else
        setText(history_.at(cursor_));
}
