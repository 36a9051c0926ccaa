#pragma once

#include "uilib/cicon.h"

#include <QIcon>
#include <QMap>

// A raster icon: one image set per state, each set holding the plain file and its "@125" to "@2x"
// scale variants; the QIcon painting picks the variant that fits the device size best.
class CIconStandard : public CIcon
{
public:
    explicit CIconStandard(const QString &name);

    bool isValid() const override { return !m_icons.isEmpty(); }
    QPixmap pixmap(double devicePixelRatio, const QSize &size, const QColor &color, quint32 state) const override;

    // The file of a state: the suffix ("High", "Press" ...) inserted before the name's last ".".
    static QString stateFileName(const QString &name, quint32 state);

private:
    static QIcon loadImageSet(const QString &fileName);

    QMap<quint32, QIcon> m_icons;
};
