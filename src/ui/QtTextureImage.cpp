/*
 * Loads an image file through the bounded regular-file reader and has QImage decode the bytes into
 * a TextureImage.
 */
#include "ui/QtTextureImage.h"

#include "commands/RegularFileReader.h"
#include "scene/MeshTexture.h"

#include <QImage>

bool QtTextureImage::read(const String& fileName, TextureImage& image, std::string& reason) {
    reason.clear();
    std::string bytes;
    const RegularFileReader::Status status = RegularFileReader::read(fileName.c_str(), maximumFileSize, bytes);
    // When the file cannot be opened, the method returns false and leaves reason empty; only the
    // other refusals set a reason.
    if (status == RegularFileReader::Status::CannotOpen) return false;
    if (status != RegularFileReader::Status::Read) {
        reason = RegularFileReader::reason(status, maximumFileSize, "image file");
        return false;
    }
    const QImage loaded = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
    if (loaded.isNull()) return false;
    image.width = loaded.width();
    image.height = loaded.height();
    image.depth = loaded.depth();
    image.bits.clear();
    // Pixels are copied only at 32 bits per pixel. Other depths return true with their size and
    // depth but with bits empty.
    if (image.depth == 32) {
        const uchar* first = loaded.constBits();
        image.bits.assign(first, first + loaded.sizeInBytes());
    }
    return true;
}
