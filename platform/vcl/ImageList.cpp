/*
 * Fills an image list from a form's stored properties and hands out single pictures by index. The
 * binary property is decoded into a size and a list of images, which setImages stores together,
 * and later lookups read that list. An index outside it gives a null image or icon instead of an
 * error.
 */
#include "platform/vcl/ImageList.h"

#include "platform/vcl/BitmapData.h"
#include "platform/vcl/FormLoader.h"

#include <QPixmap>

QImage TImageList::image(int index) const
{
    if (index < 0 || index >= m_images.size())
        return QImage();
    return m_images.at(index);
}

QIcon TImageList::icon(int index) const
{
    const QImage img = image(index);
    return img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img));
}

void TImageList::setImages(int width, int height, QList<QImage> images)
{
    m_width = width;
    m_height = height;
    m_images = std::move(images);
}

void TImageList::ReadProperty(const FormProperty& p, FormReader& r)
{
    if (p.name == "Left" || p.name == "Top") // where it sat on the design surface
        r.integer(p);
    else if (p.name == "Width")
        m_width = int(r.integer(p));
    else if (p.name == "Height")
        m_height = int(r.integer(p));
    else if (p.name == "Masked" || p.name == "DrawingStyle" || p.name == "BkColor")
        ; // drawn transparently with the mask, whatever the stored style says
    else if (p.name == "Bitmap") {
        const QByteArray data = r.binary(p);
        if (data.isEmpty())
            return;
        try {
            vcl::ImageListData decoded = vcl::decodeImageListStream(data);
            // The decoded size replaces any Width and Height read before it; those properties win
            // only when they come later in the form.
            setImages(decoded.width, decoded.height, decoded.images);
        } catch (const EReadError& e) {
            // Reporting through the reader ties the decoder's message to the property's line.
            r.fail(p.line, e.Message());
        }
    } else
        TComponent::ReadProperty(p, r);
}
