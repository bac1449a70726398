/*
 * Keeps one width and height beside the images and does not check them against each other: the
 * size starts at 16 by 16, and reading Width or Height changes it without rescaling what is
 * stored.
 */
#pragma once
// A list of same-sized images that trees draw their node icons from.

#include "platform/vcl/Classes.h"

#include <QIcon>
#include <QImage>
#include <QList>

class TImageList final : public TComponent {
public:
    explicit TImageList(TComponent* AOwner) : TComponent(AOwner) {}

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count() const { return int(m_images.size()); }
    QImage image(int index) const;
    QIcon icon(int index) const;
    void setImages(int width, int height, QList<QImage> images);

    void ReadProperty(const FormProperty& property, FormReader& reader) override;

private:
    int m_width = 16;
    int m_height = 16;
    QList<QImage> m_images;
};
