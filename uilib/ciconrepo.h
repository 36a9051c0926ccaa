#pragma once

#include <QHash>
#include <QString>
#include <memory>

class CIcon;

// The application's icons by resource path, each loaded once on first request. GUI thread only.
class CIconRepo
{
public:
    static CIconRepo &instance();
    ~CIconRepo();

    // The icon of that resource path, created and registered on first request; never null (an icon
    // whose picture does not load is empty).
    const CIcon *icon(const QString &path);

private:
    CIconRepo();
    QHash<QString, std::shared_ptr<CIcon>> m_icons;
};
