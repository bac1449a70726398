#pragma once
// Pictures as the form resource stores them: a speed button's Glyph.Data and an
// image list's Bitmap. Both hold Windows BMP files, which are read here rather
// than by Qt so that a mask's bits mean what they mean in an image list, and so
// that every size and offset is checked against the data before it is used.

#include <QByteArray>
#include <QImage>
#include <QList>

namespace vcl {

// Glyph.Data: a 32-bit little-endian byte count, then that many bytes of a BMP
// file. Returns an ARGB32 image in which every pixel of the bottom-left pixel's
// colour is fully transparent. Throws EReadError on malformed data.
QImage decodeGlyphData(const QByteArray& data);

struct ImageListData {
    int width = 0;  // of one image
    int height = 0;
    QList<QImage> images; // ARGB32, masked-out pixels fully transparent
};

// An image list's Bitmap: a 28-byte header ("IL", version 0x0101, image count,
// capacity, grow, cx, cy, background colour, flags, four overlay indexes), the
// colour bitmap as a BMP file with the images in rows from the top left, and,
// when the flags say the list is masked, the mask as a BMP file (bit 1: not part
// of the image). Throws EReadError on malformed data.
ImageListData decodeImageListStream(const QByteArray& data);

} // namespace vcl
