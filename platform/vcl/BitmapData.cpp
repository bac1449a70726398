/*
 * Decodes two binary picture formats into ARGB32 images. Both entry points strip their own header
 * and hand the rest to readBmp, which checks the BMP headers, palette and pixel range before it
 * returns a Dib. The Dib only points into the caller's bytes, so those must outlive it, while the
 * finished images own their pixels. Any check that does not hold throws EReadError through fail,
 * so no partly decoded result is returned.
 */
#include "platform/vcl/BitmapData.h"

#include "platform/vcl/System.h"

#include <cstdint>
#include <string>

namespace vcl {
namespace {

// Larger than any picture a form holds; keeps a corrupt header from asking for a
// huge image before the data length check has a chance to refuse it.
constexpr std::int64_t kMaxSide = 8192;

constexpr std::uint16_t kImageListMagic = 0x4C49; // "IL"
constexpr std::uint16_t kImageListVersion = 0x0101;
constexpr int kImageListHeaderSize = 28;
constexpr std::uint16_t ILC_MASK = 0x0001;

[[noreturn]] void fail(const char* what, const std::string& why)
{
    throw EReadError(std::string(what) + ": " + why);
}

std::uint16_t u16(const uchar* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t u32(const uchar* p)
{
    // Built byte by byte, so neither alignment nor the host's byte order matters; the casts come
    // first because shifting a promoted int by 24 could reach its sign bit.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::int32_t s32(const uchar* p) { return std::int32_t(u32(p)); }

// A BMP file read in place: the pixel rows stay in the caller's buffer.
struct Dib {
    int width = 0;
    int height = 0; // always positive; bottomUp tells the row order
    int bpp = 0;
    bool bottomUp = true;
    const uchar* bits = nullptr;
    std::int64_t stride = 0;
    QList<QRgb> palette;
    std::int64_t fileSize = 0; // what the file takes of its stream

    // y counts from the top of the picture whatever the storage order: in a bottom-up bitmap 16
    // high, row 0 is the last one stored, at stride * 15.
    const uchar* row(int y) const { return bits + stride * (bottomUp ? height - 1 - y : y); }

    // Palette index of pixel x, for depths up to 8 only. The leftmost pixel sits in the highest
    // bits: at 1 bit, x = 10 is bit 5 of byte 1; at 4 bits, x = 3 is the low half of byte 1.
    unsigned index(const uchar* r, int x) const
    {
        switch (bpp) {
        case 1: return (r[x >> 3] >> (7 - (x & 7))) & 1;
        case 4: return (r[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
        default: return r[x];
        }
    }

    QRgb colour(const uchar* r, int x) const
    {
        if (bpp <= 8) {
            const unsigned i = index(r, x);
            // A palette may be shorter than the depth allows, so an index past its end gives black
            // instead of reading outside the list.
            return i < unsigned(palette.size()) ? palette[i] : qRgb(0, 0, 0);
        }
        const uchar* p = r + x * (bpp / 8);
        return qRgb(p[2], p[1], p[0]); // stored blue, green, red; a fourth byte is not used
    }
};

// `what` names the value for the error message.
Dib readBmp(const uchar* p, std::int64_t size, const char* what)
{
    constexpr std::int64_t kFileHeader = 14;
    // 14 bytes of file header plus the smallest info header accepted; the fixed offsets read
    // below, up to byte 49, all lie within these 54 bytes.
    if (size < kFileHeader + 40)
        fail(what, "the bitmap is truncated (" + std::to_string(size) + " bytes)");
    if (p[0] != 'B' || p[1] != 'M')
        fail(what, "not a bitmap (no BM signature)");

    Dib dib;
    dib.fileSize = u32(p + 2);
    // The file's own size may be less than what is available, because another bitmap can follow it
    // in the stream. From here on its own end is the limit.
    if (dib.fileSize < kFileHeader + 40 || dib.fileSize > size)
        fail(what, "the bitmap's size of " + std::to_string(dib.fileSize) + " bytes does not fit the "
                       + std::to_string(size) + " bytes there are");
    const std::int64_t end = dib.fileSize;
    const std::int64_t pixelOffset = u32(p + 10);
    const std::int64_t headerSize = u32(p + 14);
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        fail(what, "unsupported bitmap header of " + std::to_string(headerSize) + " bytes");
    if (kFileHeader + headerSize > end)
        fail(what, "the bitmap header runs past the end of the bitmap");

    const std::int64_t width = s32(p + 18);
    const std::int64_t height = s32(p + 22);
    const int planes = u16(p + 26);
    dib.bpp = u16(p + 28);
    const std::uint32_t compression = u32(p + 30);
    const std::int64_t coloursUsed = u32(p + 46);

    // A negative height means the rows are stored from the top down. The range check comes before
    // the narrowing to int below.
    if (width <= 0 || width > kMaxSide || height == 0 || height > kMaxSide || height < -kMaxSide)
        fail(what, "invalid bitmap size " + std::to_string(width) + " x " + std::to_string(height));
    if (planes != 1)
        fail(what, "invalid bitmap plane count " + std::to_string(planes));
    if (dib.bpp != 1 && dib.bpp != 4 && dib.bpp != 8 && dib.bpp != 24 && dib.bpp != 32)
        fail(what, "unsupported bitmap depth of " + std::to_string(dib.bpp) + " bits per pixel");
    if (compression != 0)
        fail(what, "compressed bitmaps are not supported");
    dib.width = int(width);
    dib.height = int(height < 0 ? -height : height);
    dib.bottomUp = height > 0;

    if (dib.bpp <= 8) {
        const std::int64_t maxColours = std::int64_t(1) << dib.bpp;
        // Zero stands for a full palette, so 16 entries at 4 bits.
        const std::int64_t colours = coloursUsed ? coloursUsed : maxColours;
        if (colours > maxColours)
            fail(what, "the bitmap's palette has " + std::to_string(colours) + " entries, more than "
                           + std::to_string(dib.bpp) + " bits can index");
        const std::int64_t paletteOffset = kFileHeader + headerSize;
        if (paletteOffset + 4 * colours > end)
            fail(what, "the bitmap's palette runs past the end of the bitmap");
        for (std::int64_t i = 0; i < colours; ++i) {
            const uchar* e = p + paletteOffset + 4 * i;
            dib.palette.append(qRgb(e[2], e[1], e[0]));
        }
    }

    // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, and (240 + 31) / 32 * 4 = 32
    // bytes.
    dib.stride = (width * dib.bpp + 31) / 32 * 4;
    if (pixelOffset < kFileHeader + headerSize || pixelOffset + dib.stride * dib.height > end)
        fail(what, "the bitmap's pixels run past the end of the bitmap");
    dib.bits = p + pixelOffset;
    return dib;
}

QImage newImage(int width, int height, const char* what)
{
    // QImage leaves the pixels uninitialised, so callers must write each one.
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        fail(what, "out of memory for a picture of " + std::to_string(width) + " x " + std::to_string(height));
    return image;
}

} // namespace

QImage decodeGlyphData(const QByteArray& data)
{
    static const char what[] = "Glyph data";
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    const std::int64_t size = data.size();
    if (size < 4)
        fail(what, "too short to hold its byte count");
    const std::int64_t count = u32(p);
    if (count > size - 4)
        fail(what, "its byte count of " + std::to_string(count) + " exceeds the " + std::to_string(size - 4)
                       + " bytes that follow");
    const Dib dib = readBmp(p + 4, count, what);

    // The key is a colour, not a palette index, so two palette entries of the same colour both
    // turn transparent. colour() returns opaque values, so the fourth byte of a 32-bit pixel has
    // no part in the comparison.
    const QRgb key = dib.colour(dib.row(dib.height - 1), 0);
    QImage image = newImage(dib.width, dib.height, what);
    for (int y = 0; y < dib.height; ++y) {
        const uchar* src = dib.row(y);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < dib.width; ++x) {
            const QRgb c = dib.colour(src, x);
            dst[x] = c == key ? qRgba(0, 0, 0, 0) : c;
        }
    }
    return image;
}

ImageListData decodeImageListStream(const QByteArray& data)
{
    static const char what[] = "Image list";
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    const std::int64_t size = data.size();
    if (size < kImageListHeaderSize)
        fail(what, "the header is truncated (" + std::to_string(size) + " bytes)");
    if (u16(p) != kImageListMagic)
        fail(what, "not an image list (no IL signature)");
    if (u16(p + 2) != kImageListVersion)
        fail(what, "unsupported version " + std::to_string(u16(p + 2)));
    const int count = u16(p + 4);
    const int cx = u16(p + 10);
    const int cy = u16(p + 12);
    const std::uint16_t flags = u16(p + 18);
    if (cx <= 0 || cy <= 0 || cx > 256 || cy > 256)
        fail(what, "invalid image size " + std::to_string(cx) + " x " + std::to_string(cy));

    std::int64_t offset = kImageListHeaderSize;
    const Dib colour = readBmp(p + offset, size - offset, what);
    // The mask has no offset of its own; it starts where the colour bitmap's declared size ends.
    offset += colour.fileSize;
    Dib mask;
    const bool masked = flags & ILC_MASK;
    if (masked) {
        mask = readBmp(p + offset, size - offset, what);
        if (mask.bpp != 1)
            fail(what, "the mask is not a 1-bit bitmap");
        // Equal sizes let the loop below use the same coordinates in both bitmaps.
        if (mask.width != colour.width || mask.height != colour.height)
            fail(what, "the mask and the colour bitmap differ in size");
    }

    // Images fill a row before starting the next. With a bitmap 64 wide and cx = cy = 16, perRow
    // is 4, six images need (6 + 3) / 4 = 2 rows, and image 5 starts at left 16, top 16.
    const int perRow = colour.width / cx;
    // An empty list may have a bitmap narrower than cx; perRow is then 0, but nothing divides by
    // it because the loop below does not run.
    if (count > 0) {
        if (perRow == 0)
            fail(what, "the bitmap is narrower than one image");
        const std::int64_t rows = (count + perRow - 1) / perRow;
        if (rows * cy > colour.height)
            fail(what, "the bitmap holds fewer than " + std::to_string(count) + " images");
    }

    ImageListData list;
    list.width = cx;
    list.height = cy;
    list.images.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int left = (i % perRow) * cx;
        const int top = (i / perRow) * cy;
        QImage image = newImage(cx, cy, what);
        for (int y = 0; y < cy; ++y) {
            const uchar* src = colour.row(top + y);
            const uchar* bits = masked ? mask.row(top + y) : nullptr;
            auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < cx; ++x) {
                // Tests the raw mask bit, so the colours in the mask's palette have no effect.
                const bool transparent = bits && mask.index(bits, left + x) == 1;
                dst[x] = transparent ? qRgba(0, 0, 0, 0) : colour.colour(src, left + x);
            }
        }
        list.images.append(image);
    }
    return list;
}

} // namespace vcl
