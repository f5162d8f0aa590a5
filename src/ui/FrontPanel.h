#pragma once

#include <QPixmap>
#include <QWidget>

// The splash window shown while the program starts: the splash picture with the version in its
// lower right corner. Its timer closes (hides) it.
class FrontPanel : public QWidget {
public:
    static const char* const versionText;

    FrontPanel();

    const QPixmap& picture() const { return picture_; }
    // Where the splash goes on a desktop of that size: centred, truncating towards zero.
    static QPoint centredOn(const QSize& desktop, const QSize& picture);

protected:
    void paintEvent(QPaintEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    QPixmap picture_;
};
