#include "uilib/ciconrepo.h"

#include "uilib/capplicaiton.h"
#include "uilib/cicon.h"
#include "uilib/icons/ciconcustom.h"
#include "uilib/icons/ciconstandard.h"
#include "uilib/icons/cresourcecache.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

namespace {
constexpr int kPixmapCacheLimitMb = 50;
}

CIconRepo::CIconRepo(QObject *parent)
    : QObject(parent)
    , m_pixmapCache(new CResourceCache(this))
{
    m_pixmapCache->setCacheLimit(kPixmapCacheLimitMb);
}

CIconRepo::~CIconRepo()
{
    qDeleteAll(m_icons);
}

CIconRepo &CIconRepo::instance()
{
    if (auto *app = qobject_cast<CApplicaiton *>(QCoreApplication::instance()))
        return *app->iconRepo();
    // Tools on a plain QApplication keep one of their own.
    static QPointer<CIconRepo> repo;
    if (!repo)
        repo = new CIconRepo(QCoreApplication::instance());
    return *repo;
}

CIcon *CIconRepo::icon(const QString &name)
{
    if (CIcon *known = m_icons.value(name))
        return known;
    if (!name.isEmpty() && QFile::exists(name)) {
        CIcon *created = nullptr;
        if (name.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
            created = new CIconCustom(name);
        else
            created = new CIconStandard(name);
        // An unreadable file gives an icon without a name; it is kept under the asked name so the file
        // is not read again on every paint.
        m_icons.insert(name, created);
        return created;
    }
    if (!m_none)
        m_none = std::make_unique<CIconNone>();
    return m_none.get();
}

CIcon *CIconRepo::iconByName(const char *name)
{
    return icon(QString::fromUtf8(name));
}

bool CIconRepo::registerIcon(CIcon *icon)
{
    if (!icon || m_icons.contains(icon->name()))
        return false;
    m_icons.insert(icon->name(), icon);
    return true;
}
