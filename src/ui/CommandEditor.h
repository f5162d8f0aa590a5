#pragma once

#include <QLineEdit>
#include <QStringList>

// The one-line command entry under the playback bar. Return runs the line through the command
// interpreter and remembers it; Up and Down walk back and forth through the lines entered.
class CommandEditor : public QLineEdit {
    Q_OBJECT

public:
    explicit CommandEditor(QWidget* parent = nullptr);

    const QStringList& history() const { return history_; }
    // The entry Up and Down are on; history().size() is the end position, past the newest.
    int historyCursor() const { return cursor_; }

signals:
    void repaintglwidget();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void runLine();
    void recallOlder();
    void recallNewer();

    QStringList history_;
    int cursor_ = 0;
};
