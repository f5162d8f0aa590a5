/*
 * Shows the splash picture at a fixed size with the version text in white 4 pixels in from its
 * lower right corner; any timer event closes it.
 */
#include "ui/FrontPanel.h"

#include "ui/UiResources.h"

#include <QFontMetrics>
#include <QPainter>

const char* const FrontPanel::versionText = "version 4.17a";

FrontPanel::FrontPanel() : QWidget(nullptr) {
    UiResources::ensureLoaded();
    picture_ = QPixmap(":/images/splash.xpm");
    setMinimumSize(picture_.size());
    setMaximumSize(picture_.size());
}

QPoint FrontPanel::centredOn(const QSize& desktop, const QSize& picture) {
    // A 1920 x 1080 desktop and a 500 x 301 picture give (710, 389).
    return QPoint((desktop.width() - picture.width()) / 2, (desktop.height() - picture.height()) / 2);
}

void FrontPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QString text = versionText;
    const QRect bounds = QFontMetrics(font()).boundingRect(text);
    painter.drawPixmap(0, 0, picture_);
    painter.setPen(Qt::white);
    painter.drawText(QPoint(width() - bounds.width() - 4, height() - bounds.height() - 4), text);
}

void FrontPanel::timerEvent(QTimerEvent*) { close(); }
