/*
 * Makes every later OpenGL surface default to a 2.1 compatibility context with a 24-bit depth
 * buffer, and turns on context sharing application-wide.
 */
#include "ui/ViewportFormat.h"

#include <QCoreApplication>
#include <QSurfaceFormat>

void ViewportFormat::install() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
