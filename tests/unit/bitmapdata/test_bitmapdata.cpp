/*
 * Checks the decoders of glyph data and image list streams with picture files, with small bitmaps
 * built byte by byte, and with damaged copies of the picture files. For the picture files Qt's BMP
 * reader is the reference; for the built ones it is the function that supplied the pixels. Damaged
 * data has to end in EReadError, or for some header bytes may still give a picture. The last test
 * compares the form resource with the same picture files.
 */
#include "platform/vcl/BitmapData.h"
#include "platform/vcl/FormResourceParser.h"
#include "platform/vcl/System.h"

#include <QFile>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

using vcl::decodeGlyphData;
using vcl::decodeImageListStream;

namespace {

// A file that cannot be opened marks the test as failed but does not end it; the caller then goes
// on with an empty array.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << path.toStdString();
    return file.readAll();
}

QByteArray picture(const char* name)
{
    return readFile(QStringLiteral(LANXFER_PICTURES_DIR "/") + QString::fromUtf8(name));
}

// The order matters: the form test finds a button's picture by its index here.
const char* const kGlyphFiles[] = {"glyph0_large_icons.bin", "glyph1_list.bin", "glyph2_report.bin",
                                   "glyph3_small_icons.bin", "glyph4_up.bin"};

// These helpers use little-endian order and do not check bounds, so the whole value must lie
// inside the array. Writing goes through data(), which detaches a shared QByteArray, so changing a
// copy leaves the original intact.
void put16(QByteArray& d, qsizetype at, quint16 v) { qToLittleEndian(v, d.data() + at); }
void put32(QByteArray& d, qsizetype at, quint32 v) { qToLittleEndian(v, d.data() + at); }
quint32 get32(const QByteArray& d, qsizetype at) { return qFromLittleEndian<quint32>(d.constData() + at); }

// A BMP file. pixel(x, y), y from the top, gives 0xRRGGBB for 24 and 32 bits per
// pixel and the palette index for 1 bit. A negative height stores the rows top down.
QByteArray bmpFile(int width, int height, int bpp, const std::function<quint32(int, int)>& pixel)
{
    const int rows = height < 0 ? -height : height;
    // Rows are padded to a multiple of four bytes. Three pixels at 24 bits need 9 bytes and take
    // (72 + 31) / 32 * 4 = 12; five pixels at 1 bit take 4.
    const int stride = (width * bpp + 31) / 32 * 4;
    const int paletteSize = bpp == 1 ? 8 : 0;
    // File header, information header and, for 1 bit, two palette entries of four bytes: the
    // pixels start at 62 there and at 54 otherwise.
    const int offset = 14 + 40 + paletteSize;
    QByteArray d(offset + stride * rows, '\0');
    d[0] = 'B';
    d[1] = 'M';
    put32(d, 2, quint32(d.size()));
    put32(d, 10, quint32(offset));
    put32(d, 14, 40);
    put32(d, 18, quint32(width));
    // A negative height is stored in two's complement, which is how the file marks rows stored top
    // down.
    put32(d, 22, quint32(height));
    put16(d, 26, 1);
    put16(d, 28, quint16(bpp));
    if (bpp == 1)
        put32(d, 54 + 4, 0x00FFFFFF); // entry 0 black, entry 1 white
    for (int y = 0; y < rows; ++y) {
        // Turns y from the top into the stored row. With six rows stored bottom up, y = 0 is
        // written to row 5, the last in the file.
        char* row = d.data() + offset + stride * (height < 0 ? y : rows - 1 - y);
        for (int x = 0; x < width; ++x) {
            const quint32 v = pixel(x, y);
            if (bpp == 1) {
                if (v)
                    row[x / 8] = char(uchar(row[x / 8]) | (0x80 >> (x % 8)));
            } else {
                uchar* p = reinterpret_cast<uchar*>(row) + x * (bpp / 8);
                // The bytes go in the order blue, green, red. At 32 bits the fourth byte stays 0,
                // so the decoder cannot take opacity from it.
                p[0] = uchar(v);
                p[1] = uchar(v >> 8);
                p[2] = uchar(v >> 16);
            }
        }
    }
    return d;
}

// Puts the length of the bitmap in front of it. A 3 x 2 picture at 24 bits has 54 + 24 = 78 bytes,
// so the count is 78 and the result is 82 bytes long.
QByteArray glyphData(const QByteArray& bmp)
{
    QByteArray d(4, '\0');
    put32(d, 0, quint32(bmp.size()));
    return d + bmp;
}

// Builds the 28 bytes that stand before the colour bitmap. The first value, stored low byte first,
// reads "IL". The tests below pass flags 0x0021 when a mask bitmap follows and 0x0020 when none
// does.
QByteArray imageListHeader(int count, int cx, int cy, quint16 flags)
{
    QByteArray d(28, '\0');
    put16(d, 0, 0x4C49);
    put16(d, 2, 0x0101);
    put16(d, 4, quint16(count));
    put16(d, 6, quint16(count));
    put16(d, 8, 4);
    put16(d, 10, quint16(cx));
    put16(d, 12, quint16(cy));
    put32(d, 14, 0xFFFFFFFF);
    put16(d, 18, flags);
    for (int i = 0; i < 4; ++i)
        put16(d, 20 + 2 * i, 0xFFFF);
    return d;
}

// Either decodes or throws EReadError; anything else fails the test.
template <typename Decode>
void decodesOrRefuses(Decode decode, const QByteArray& data, const std::string& label)
{
    try {
        decode(data);
    } catch (const EReadError&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << label << ": unexpected exception " << e.what();
    }
}

} // namespace

TEST(BitmapData, GlyphsOfTheFormDecodeWithTheirKeyColourTransparent)
{
    std::set<QByteArray> seen;
    for (const char* name : kGlyphFiles) {
        SCOPED_TRACE(name);
        const QByteArray data = picture(name);
        const QImage glyph = decodeGlyphData(data);
        ASSERT_EQ(glyph.size(), QSize(27, 25));
        EXPECT_EQ(glyph.format(), QImage::Format_ARGB32);

        // Qt's own reader of the plain 24-bit file is the reference for the colours.
        const QImage plain = QImage::fromData(data.mid(4), "BMP");
        ASSERT_EQ(plain.size(), glyph.size());
        // The key colour is the bottom-left pixel, which is y = 24 in a picture 25 rows high.
        const QRgb key = plain.pixel(0, 24);
        int transparent = 0;
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 27; ++x) {
                const QRgb c = glyph.pixel(x, y);
                if (plain.pixel(x, y) == key) {
                    EXPECT_EQ(qAlpha(c), 0) << x << "," << y;
                    ++transparent;
                } else {
                    // The file has no transparency of its own, so every other pixel must come out
                    // fully opaque with its colour unchanged.
                    EXPECT_EQ(c, plain.pixel(x, y) | 0xFF000000u) << x << "," << y;
                }
            }
        // Of 675 pixels more than 135 and fewer than 540 must be transparent. This catches a wrong
        // key, which would clear almost nothing or almost everything.
        EXPECT_GT(transparent, 27 * 25 / 5);
        EXPECT_LT(transparent, 27 * 25 * 4 / 5);
        // The raw pixels serve as the set's key, so two equal glyphs would count once and the size
        // would fall below five.
        seen.insert(QByteArray(reinterpret_cast<const char*>(glyph.constBits()), glyph.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), 5u) << "the five glyphs are distinct";
}

TEST(BitmapData, ImageListsOfTheFormDecodeWithTheirMasks)
{
    const struct {
        const char* file;
        int count;
    } lists[] = {{"imagelist1.bin", 7}, {"imagelist2.bin", 1}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.file);
        const QByteArray data = picture(l.file);
        const vcl::ImageListData list = decodeImageListStream(data);
        EXPECT_EQ(list.width, 16);
        EXPECT_EQ(list.height, 16);
        ASSERT_EQ(list.images.size(), l.count);

        // The two bitmaps, read by Qt, are the reference. The mask's palette has black
        // for bit 0 and white for bit 1, and white is background.
        const QByteArray colourFile = data.mid(28, get32(data, 30));
        // Offset 30 is the file size field of the bitmap that starts at 28, so it gives the length
        // of the colour bitmap. The mask follows directly behind it.
        const QImage colour = QImage::fromData(colourFile, "BMP");
        const QImage mask = QImage::fromData(data.mid(28 + colourFile.size()), "BMP");
        // The sheets are four images wide. Seven images need two rows, yet that sheet is 48 high
        // and has a third row that stays unused.
        ASSERT_EQ(colour.size(), QSize(64, l.count == 7 ? 48 : 16));
        ASSERT_EQ(mask.size(), colour.size());
        for (int i = 0; i < l.count; ++i) {
            const QImage& image = list.images[i];
            ASSERT_EQ(image.size(), QSize(16, 16));
            EXPECT_EQ(image.format(), QImage::Format_ARGB32);
            int transparent = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    // Image 5 is in column 1 of row 1, so its top left pixel is at (16, 16) in the
                    // sheet.
                    const QPoint at((i % 4) * 16 + x, (i / 4) * 16 + y);
                    if (mask.pixel(at) == 0xFFFFFFFFu) {
                        // A background pixel must be zero altogether, with no colour left behind a
                        // zero alpha.
                        EXPECT_EQ(image.pixel(x, y), 0u) << i << ": " << x << "," << y;
                        ++transparent;
                    } else {
                        EXPECT_EQ(image.pixel(x, y), colour.pixel(at) | 0xFF000000u) << i << ": " << x << "," << y;
                    }
                }
            EXPECT_GT(transparent, 0) << "image " << i;
            // The limit is 192 of 256 pixels; together with the check above it catches a mask that
            // is ignored or read the wrong way round.
            EXPECT_LT(transparent, 16 * 16 * 3 / 4) << "image " << i << " is mostly empty";
        }
    }
}

// Images are taken row by row from the top left whichever order the rows are
// stored in, and a glyph's key is the bottom-left pixel of the picture.
TEST(BitmapData, RowOrderDoesNotChangeWhatIsDecoded)
{
    for (const int sign : {1, -1}) {
        SCOPED_TRACE(sign > 0 ? "bottom up" : "top down");
        // Red grows with x and green with y, so no two pixels of the sheet are alike and a swapped
        // row or column shows up. At (1, 2) the value is 0x112230.
        const auto colourAt = [](int x, int y) { return quint32(0x102030 + x * 0x010000 + y * 0x000100); };
        const auto maskAt = [](int x, int y) { return quint32((x + y) % 3 == 0); };
        // three 2 x 3 images, two to a row, in a 5 x 6 sheet (one spare column)
        const QByteArray stream = imageListHeader(3, 2, 3, 0x0021) + bmpFile(5, sign * 6, 32, colourAt)
            + bmpFile(5, sign * 6, 1, maskAt);
        const vcl::ImageListData list = decodeImageListStream(stream);
        ASSERT_EQ(list.images.size(), 3);
        for (int i = 0; i < 3; ++i)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 2; ++x) {
                    // A sheet five wide holds two images of width 2 in a row. Image 2 therefore
                    // starts at (0, 3), and the fifth column must be passed over.
                    const int sx = (i % 2) * 2 + x, sy = (i / 2) * 3 + y;
                    const QRgb want = maskAt(sx, sy) ? 0u : (0xFF000000u | colourAt(sx, sy));
                    EXPECT_EQ(list.images[i].pixel(x, y), want) << i << ": " << x << "," << y;
                }

        // Green stands at the bottom left and in the whole right column, blue elsewhere. The
        // top-left pixel is blue, so a decoder that took its key from there would clear the wrong
        // pixels.
        const auto glyphAt = [](int x, int y) { return quint32(y == 1 && x == 0 ? 0x00FF00 : x == 2 ? 0x00FF00 : 0x0000FF); };
        const QImage glyph = decodeGlyphData(glyphData(bmpFile(3, sign * 2, 24, glyphAt)));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(qAlpha(glyph.pixel(x, y)), glyphAt(x, y) == 0x00FF00 ? 0 : 255) << x << "," << y;
    }

    // a list without a mask has no mask bitmap and opaque images
    const QByteArray unmasked = imageListHeader(1, 2, 2, 0x0020) + bmpFile(2, 2, 32, [](int, int) { return 0u; });
    // The stored pixel is zero, and without a mask that means opaque black, not transparent.
    EXPECT_EQ(decodeImageListStream(unmasked).images[0].pixel(1, 1), 0xFF000000u);
}

TEST(BitmapData, MalformedGlyphDataIsRefused)
{
    const QByteArray good = picture(kGlyphFiles[0]);
    // Shows first that the undamaged data decodes, so each refusal below is due to the damage.
    ASSERT_NO_THROW(decodeGlyphData(good));

    // Tries every length shorter than the file. A plain cut leaves a count larger than the data;
    // correcting the count as well makes the decoder find the shortage inside the bitmap.
    for (qsizetype n = 0; n < good.size(); ++n) {
        EXPECT_THROW(decodeGlyphData(good.left(n)), EReadError) << "cut to " << n;
        if (n >= 4) { // the count agrees with the cut data: the bitmap itself is short
            QByteArray cut = good.left(n);
            put32(cut, 0, quint32(n - 4));
            EXPECT_THROW(decodeGlyphData(cut), EReadError) << "bitmap cut to " << n - 4;
        }
    }

    const struct {
        const char* what;
        // Each function damages one thing in a fresh copy. The count takes the first four bytes,
        // so a field of the bitmap lies four further on than in a BMP file: the width, at 18
        // there, is at 22 here.
        std::function<void(QByteArray&)> spoil;
    } cases[] = {
        {"count past the end", [](QByteArray& d) { put32(d, 0, 0xFFFFFFF0); }},
        {"no BM", [](QByteArray& d) { d[5] = 'X'; }},
        {"file size past the count", [](QByteArray& d) { put32(d, 6, get32(d, 6) + 1); }},
        {"pixel offset past the end", [](QByteArray& d) { put32(d, 14, 0x7FFFFFFF); }},
        {"pixel offset inside the header", [](QByteArray& d) { put32(d, 14, 20); }},
        {"old 12-byte header", [](QByteArray& d) { put32(d, 18, 12); }},
        {"header larger than the file", [](QByteArray& d) { put32(d, 18, 0xFFFFFFFF); }},
        {"width 0", [](QByteArray& d) { put32(d, 22, 0); }},
        {"negative width", [](QByteArray& d) { put32(d, 22, 0xFFFFFFFF); }},
        {"height 0", [](QByteArray& d) { put32(d, 26, 0); }},
        {"height larger than the pixels", [](QByteArray& d) { put32(d, 26, 26); }},
        {"most negative height", [](QByteArray& d) { put32(d, 26, 0x80000000); }},
        {"16 bits per pixel", [](QByteArray& d) { put16(d, 32, 16); }},
        {"run-length compressed", [](QByteArray& d) { put32(d, 34, 1); }},
        {"palette too large for 1 bit", [](QByteArray& d) {
             // Two changes are needed, because the number of palette entries matters with 1 bit
             // per pixel: such a pixel can choose between two entries and the header now claims
             // three.
             put16(d, 32, 1);
             put32(d, 50, 3);
         }},
    };
    for (const auto& c : cases) {
        QByteArray bad = good;
        c.spoil(bad);
        EXPECT_THROW(decodeGlyphData(bad), EReadError) << c.what;
    }
}

TEST(BitmapData, MalformedImageListIsRefused)
{
    const QByteArray good = picture("imagelist2.bin");
    ASSERT_NO_THROW(decodeImageListStream(good));
    // The mask begins after the 28-byte header and the colour bitmap, whose length is in its own
    // size field at 30. The cases below add BMP offsets to this position.
    const qsizetype maskAt = 28 + get32(good, 30);

    // The mask is the last part of the stream, so even a cut of one byte has to be noticed.
    for (qsizetype n = 0; n < good.size(); ++n)
        EXPECT_THROW(decodeImageListStream(good.left(n)), EReadError) << "cut to " << n;

    const struct {
        const char* what;
        // The limits follow from a sheet 64 wide and 16 high: it holds four images, so a count of
        // 5 is too many, and a width of 65 is too wide for even one.
        std::function<void(QByteArray&)> spoil;
    } cases[] = {
        {"no IL", [](QByteArray& d) { d[0] = 'X'; }},
        {"version", [](QByteArray& d) { put16(d, 2, 0x0600); }},
        {"image width 0", [](QByteArray& d) { put16(d, 10, 0); }},
        {"image height 0", [](QByteArray& d) { put16(d, 12, 0); }},
        {"more images than the bitmap holds", [](QByteArray& d) { put16(d, 4, 5); }},
        {"images wider than the bitmap", [](QByteArray& d) { put16(d, 10, 65); }},
        {"colour bitmap longer than the stream", [](QByteArray& d) { put32(d, 30, quint32(d.size())); }},
        {"mask of another height", [maskAt](QByteArray& d) { put32(d, maskAt + 22, 8); }},
        {"mask of 24 bits per pixel", [maskAt](QByteArray& d) { put16(d, maskAt + 28, 24); }},
        {"mask missing", [maskAt](QByteArray& d) { d.truncate(maskAt); }},
    };
    for (const auto& c : cases) {
        QByteArray bad = good;
        c.spoil(bad);
        EXPECT_THROW(decodeImageListStream(bad), EReadError) << c.what;
    }
}

// Any value in any header byte gives a picture or EReadError, never a crash.
TEST(BitmapData, CorruptHeadersNeverCrash)
{
    const QByteArray glyph = picture(kGlyphFiles[4]);
    const QByteArray list = picture("imagelist1.bin");
    const qsizetype maskAt = 28 + get32(list, 30);
    std::vector<qsizetype> listBytes;
    // Collects the positions to damage: the list header with the colour bitmap's headers, and
    // then, for the mask, 62 bytes that also take in its two palette entries. Pixel bytes are left
    // out.
    for (qsizetype i = 0; i < 28 + 54; ++i)
        listBytes.push_back(i);
    for (qsizetype i = maskAt; i < maskAt + 62; ++i)
        listBytes.push_back(i);

    // Five values stand in for all 256: zero, one, the largest with the sign bit clear, the sign
    // bit alone, and all bits set.
    for (const uchar v : {uchar(0x00), uchar(0x01), uchar(0x7F), uchar(0x80), uchar(0xFF)}) {
        for (qsizetype i = 0; i < 4 + 54; ++i) {
            QByteArray bad = glyph;
            // One byte at a time in a fresh copy, so the label on a failure names the position
            // that caused it.
            bad[i] = char(v);
            decodesOrRefuses(decodeGlyphData, bad, "glyph byte " + std::to_string(i));
        }
        for (const qsizetype i : listBytes) {
            QByteArray bad = list;
            bad[i] = char(v);
            decodesOrRefuses(decodeImageListStream, bad, "image list byte " + std::to_string(i));
        }
    }
}

// The form carries exactly what the drawing script made.
TEST(BitmapData, FormResourceHoldsTheDrawnPictures)
{
    QFile file(QStringLiteral(LANXFER_FORM_FILE));
    if (!file.exists())
        GTEST_SKIP() << "no form resource yet";
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const FormObject form = parseFormResource(file.readAll(), "uCodeMain.dfm");

    // Searches depth first and returns the first object with the name. It has to be a
    // std::function because the lambda calls itself by name. The result points into `form`, which
    // outlives the uses below.
    std::function<const FormObject*(const FormObject&, const AnsiString&)> find =
        [&](const FormObject& o, const AnsiString& name) -> const FormObject* {
        if (o.name == name)
            return &o;
        for (const FormObject& child : o.children)
            if (const FormObject* hit = find(child, name))
                return hit;
        return nullptr;
    };
    // A missing object or property is recorded by name and gives an empty array, so the test
    // continues and reports the other pictures too.
    const auto binary = [&](const AnsiString& object, const AnsiString& property) {
        const FormObject* o = find(form, object);
        if (!o) {
            ADD_FAILURE() << object << " is not in the form";
            return QByteArray();
        }
        for (const FormProperty& p : o->properties)
            if (p.name == property)
                return p.value.binary;
        ADD_FAILURE() << object << " has no " << property;
        return QByteArray();
    };

    for (int n = 1; n <= 10; ++n) {
        const QByteArray data = binary("SpeedButton" + std::to_string(n), "Glyph.Data");
        // Ten buttons share five pictures: SpeedButton1 and SpeedButton6 have the first,
        // SpeedButton5 and SpeedButton10 the last.
        EXPECT_EQ(data, picture(kGlyphFiles[(n - 1) % 5])) << "SpeedButton" << n;
    }
    EXPECT_EQ(binary("ImageList1", "Bitmap"), picture("imagelist1.bin"));
    EXPECT_EQ(binary("ImageList2", "Bitmap"), picture("imagelist2.bin"));
}
