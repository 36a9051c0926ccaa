#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

class Document;
class QObject;

// Reads and writes the project file "document.json" of one document. Made on the stack for one
// operation and never shared between threads.
//
// Reading fills a document in parts (Meta, then the library, then the timeline); a part already
// loaded is not read again. Writing replaces only the parts whose change flags say they changed and
// keeps the others as they stand in the file. Failures leave a short English text in errorText()
// for diagnosis; callers act on the boolean result.
class DocumentSerializer
{
public:
    DocumentSerializer() = default;

    // With renewal on, every clip read gets a fresh uuid (importing a project beside its original).
    void setRenewUuids(bool renew) { m_renewUuids = renew; }
    QString errorText() const { return m_errorText; }

    // Reading.
    // A new document holding only the file's Meta part, or null.
    Document *loadMeta(const QString &path, QObject *parent);
    bool load(Document *document, const QString &path);
    // A new document without parent filled from the bytes of a project file, or null.
    Document *createFromBytes(const QByteArray &bytes);
    bool loadFromBytes(Document *document, const QByteArray &bytes);
    // Returns a loaded document to its Meta-only state.
    void unload(Document *document);
    // The file's top object; empty on failure.
    QJsonObject readJsonFile(const QString &path);

    // Writing.
    bool save(Document *document, const QString &path);
    bool saveMeta(Document *document, const QString &path);
    // Gives a copied project file its own identity: uuid, title, no exported path, modified now.
    bool rewriteCopyMeta(const QString &path, const QString &newUuid, const QString &newTitle);
    bool writeJsonFile(const QString &path, QJsonObject object);

private:
    bool m_renewUuids = false;
    QHash<QString, QString> m_uuidMap;
    QString m_errorText;
};
