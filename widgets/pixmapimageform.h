#pragma once

#include <QImage>
#include <QPixmap>

// The pixel formats this platform's pixmaps keep pictures in, and a picture put in the one a pixmap
// of it would have: the conversion QPixmap::fromImage makes, done where it costs no frame. A picture
// made on a worker and put in its form there becomes a pixmap on the GUI thread without a copy or a
// look at its pixels.
//
// Threads: current() asks Qt on the GUI thread; a form is a value that any thread may use.
class PixmapImageForm
{
public:
    // The formats pixmaps take here: of an opaque picture, and of one with transparent pixels.
    static PixmapImageForm current();

    QImage::Format opaqueFormat() const { return m_opaque; }
    QImage::Format alphaFormat() const { return m_alpha; }

    // The picture with the pixels and format that QPixmap::fromImage would give it.
    QImage convert(QImage image) const;
    // A picture that convert() gave, as a pixmap, without a copy when the caller holds its only
    // reference (GUI thread). Any other picture is converted as QPixmap::fromImage converts it.
    QPixmap wrap(QImage &&image) const;

private:
    static bool hasTransparentPixels(const QImage &image);

    QImage::Format m_opaque = QImage::Format_RGB32;
    QImage::Format m_alpha = QImage::Format_ARGB32_Premultiplied;
};
