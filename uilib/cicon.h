#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

// A picture from the resources that paints itself at any device pixel ratio: SVG pictures are drawn
// at the needed resolution, raster pictures use their "@2x" variant when there is one.
class CIcon
{
public:
    explicit CIcon(const QString &path);

    QString path() const { return m_path; }
    // Size in device-independent pixels; empty when the picture does not load.
    QSize size() const { return m_size; }
    bool isNull() const { return m_size.isEmpty(); }

    // A pixmap of size() at that device pixel ratio; a valid tint colour replaces every colour of the
    // picture, keeping its alpha.
    QPixmap pixmap(qreal devicePixelRatio, const QColor &tint = QColor()) const;

private:
    QImage render(qreal devicePixelRatio) const;

    QString m_path;
    QString m_highDensityPath;
    bool m_isSvg = false;
    QSize m_size;
};
