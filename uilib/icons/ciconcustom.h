#pragma once

#include "uilib/cicon.h"

#include <QMap>
#include <QSharedPointer>

class QSvgRenderer;

// An SVG icon: one file per state ("-hover", "-checked" ... before the last "."), drawn at any scale.
// States without a file of their own share the renderer of their fall-back state.
class CIconCustom : public CIcon
{
public:
    explicit CIconCustom(const QString &name);
    ~CIconCustom() override;

    bool isValid() const override { return !m_renderers.isEmpty(); }
    QPixmap pixmap(double devicePixelRatio, const QSize &size, const QColor &color, quint32 state) const override;

    static QString stateFileName(const QString &name, quint32 state);

private:
    static QSharedPointer<QSvgRenderer> loadRenderer(const QString &fileName);

    QMap<quint32, QSharedPointer<QSvgRenderer>> m_renderers;
};
