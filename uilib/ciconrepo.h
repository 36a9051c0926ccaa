#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class CIcon;
class CIconNone;
class CResourceCache;

// The application's icons by name (a resource or file path), each created on first request and kept
// until the repository goes; rendered state images live in its pixmap cache (50 MB). GUI thread only.
class CIconRepo : public QObject
{
public:
    explicit CIconRepo(QObject *parent = nullptr);
    ~CIconRepo() override;

    // The application's repository (CApplicaiton::iconRepo), made on first use as a child of the
    // application object.
    static CIconRepo &instance();

    // Never null: a registered icon, a new one for an existing file (".svg" names become SVG icons,
    // others raster icons), else the shared icon that draws nothing, so a file added later is found.
    CIcon *icon(const QString &name);
    CIcon *iconByName(const char *name);
    // Takes the icon over unless its name is taken already (then the caller keeps it).
    bool registerIcon(CIcon *icon);

    CResourceCache *pixmapCache() const { return m_pixmapCache; }

private:
    QHash<QString, CIcon *> m_icons;
    std::unique_ptr<CIconNone> m_none;
    CResourceCache *m_pixmapCache = nullptr;
};
