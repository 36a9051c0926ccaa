/*
 * Keeps registered font files and an index of their families, filled by addFile() under the
 * case-folded name that hasFamily() and familyName() look up.
 */
#include "titles/resourcefontcollection.h"

void ResourceFontCollection::addFile(const FontFile &file)
{
    m_files.append(file);
    for (const QString &family : file.families) {
        const QString folded = family.toCaseFolded();
        // The first spelling wins: after "Foo", a later "FOO" changes neither the list nor the
        // name returned.
        if (m_familyByFoldedName.contains(folded))
            continue;
        m_familyByFoldedName.insert(folded, family);
        m_families.append(family);
    }
}

QStringList ResourceFontCollection::families() const
{
    return m_families;
}

bool ResourceFontCollection::hasFamily(const QString &family) const
{
    return m_familyByFoldedName.contains(family.toCaseFolded());
}

QString ResourceFontCollection::familyName(const QString &family) const
{
    return m_familyByFoldedName.value(family.toCaseFolded());
}
