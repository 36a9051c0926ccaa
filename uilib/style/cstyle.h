#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class CDrawable;
class Cpalette;

// The style registry: the registered themes, the current one, and every live styled object. Making a
// theme current stores its id in the settings, sets the application font and re-styles every object,
// oldest first. GUI thread only.
class CStyle : public QObject
{
public:
    // The first registry made becomes the application's (the system tools make it with themselves as
    // parent); the constructor also sets the application-wide UI effects and scrolling defaults.
    explicit CStyle(QObject *parent = nullptr);
    ~CStyle() override;

    // The application's registry, made as a child of the application object when nobody made one.
    static CStyle *instance();
    // The registry when one exists, else null; never creates one.
    static CStyle *existingInstance();

    void registerStyle(Cpalette *palette);
    // False for an unknown id; true without doing anything for the current style.
    bool setCurrentStyle(const QString &id);
    // Never null: without a current theme a plain default palette is made and kept.
    Cpalette *currentPalette();

    void registerDrawable(CDrawable *drawable);
    void unregisterDrawable(CDrawable *drawable);

    QList<CDrawable *> drawables() const { return m_drawables; }

private:
    void storeStyleId(const QString &id);

    QList<QPointer<Cpalette>> m_styles;
    QPointer<Cpalette> m_current;
    QList<CDrawable *> m_drawables;
};
