#include "ui/QtTextureImage.h"

#include "scene/MeshTexture.h"

#include <QImage>
#include <QString>

bool QtTextureImage::read(const String& fileName, TextureImage& image) {
    const QImage loaded(QString::fromLocal8Bit(fileName.c_str()));
    if (loaded.isNull()) return false;
    image.width = loaded.width();
    image.height = loaded.height();
    image.depth = loaded.depth();
    image.bits.clear();
    if (image.depth == 32) {
        const uchar* first = loaded.constBits();
        image.bits.assign(first, first + loaded.sizeInBytes());
    }
    return true;
}
