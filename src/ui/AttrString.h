#pragma once

#include <QWidget>

class Plug;
class QLineEdit;
class QString;

// The line edit of a String row: every keystroke writes the whole text into the plug.
class AttrString : public QWidget {
    Q_OBJECT

public:
    AttrString(Plug* plug, QWidget* parent);
    QLineEdit* lineEdit() const { return edit_; }

public slots:
    void setText(const QString& text);

private:
    Plug* plug_;
    QLineEdit* edit_;
};
