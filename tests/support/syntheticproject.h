#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The project files that the tests and the benchmarks generate, from one place so that a change of
// the file layout reaches all of them: clipCount video clips end to end on the main track over a
// library of itemCount video items, in the current layout, each clip with the properties the editor
// gives it. Identities are numbered (item i is {00000000-0000-4000-8000-<i>}, clip i
// {c0000000-0000-4000-8000-<i>}, its title {d0000000-0000-4000-8000-<i>}), so that a test can name
// what it changes.
namespace kvtest {

class SyntheticProject
{
public:
    SyntheticProject(int clipCount, int itemCount);

    // A title over every video clip, on a text track.
    SyntheticProject &withTitles();
    // The last quarter of the items are photos, and the last quarter of the clips show them on a
    // picture-in-picture track.
    SyntheticProject &withPhotos();
    SyntheticProject &withMeta(const QString &uuid, const QString &title, bool pro);

    QJsonObject toJson() const;
    // The file's text as the editor writes it (indented).
    QByteArray toBytes() const;

    static QString itemUuid(int index);
    static QString clipUuid(int index);

private:
    QJsonObject libraryJson() const;
    QJsonObject timelineJson() const;
    QJsonObject metaJson() const;
    bool isPhotoItem(int index) const;
    bool isPhotoClip(int index) const;

    int m_clipCount = 0;
    int m_itemCount = 1;
    bool m_titles = false;
    bool m_photos = false;
    QString m_uuid = QStringLiteral("{b0000000-0000-4000-8000-000000000000}");
    QString m_title = QStringLiteral("Большой проект");
    bool m_pro = true;
};

} // namespace kvtest
