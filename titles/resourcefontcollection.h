#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// The fonts shipped in the program's resources, as registered with QFontDatabase: the families
// they provide, for the text formats that fall back to them when the system lacks a family.
// A value type; copies are cheap and safe to hand to another thread.
class ResourceFontCollection
{
public:
    // One font file: its resource path, the id QFontDatabase gave it and the families it holds.
    struct FontFile
    {
        QString path;
        int fontId = -1;
        QStringList families;
    };

    void addFile(const FontFile &file);

    const QVector<FontFile> &files() const { return m_files; }
    // Every family once, in the order the files were found.
    QStringList families() const;
    // Family names match ignoring case, as font family lookups do everywhere else.
    bool hasFamily(const QString &family) const;
    // The family's name as the font spells it, or an empty string when no file provides it.
    QString familyName(const QString &family) const;
    bool isEmpty() const { return m_files.isEmpty(); }

private:
    QVector<FontFile> m_files;
    QStringList m_families;
    QHash<QString, QString> m_familyByFoldedName;
};
