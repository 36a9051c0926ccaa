#include "uilib/ciconrepo.h"

#include "uilib/cicon.h"

CIconRepo::CIconRepo() = default;
CIconRepo::~CIconRepo() = default;

CIconRepo &CIconRepo::instance()
{
    static CIconRepo repo;
    return repo;
}

const CIcon *CIconRepo::icon(const QString &path)
{
    auto it = m_icons.find(path);
    if (it == m_icons.end())
        it = m_icons.insert(path, std::make_shared<CIcon>(path));
    return it.value().get();
}
