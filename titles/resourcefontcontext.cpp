#include "titles/resourcefontcontext.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>

namespace {

// Resource path -> what QFontDatabase made of it, for the whole process. A failed file is kept
// too (id -1), so it is not read again for every context.
struct FontRegistry
{
    QMutex mutex;
    QHash<QString, ResourceFontCollection::FontFile> files;
};

FontRegistry &fontRegistry()
{
    static FontRegistry registry;
    return registry;
}

ResourceFontCollection::FontFile registerFontFile(const QString &path)
{
    FontRegistry &registry = fontRegistry();
    QMutexLocker locker(&registry.mutex);
    auto found = registry.files.constFind(path);
    if (found != registry.files.constEnd())
        return found.value();

    ResourceFontCollection::FontFile file;
    file.path = path;
    QFile source(path);
    if (source.open(QIODevice::ReadOnly)) {
        const QByteArray data = source.readAll();
        if (!data.isEmpty())
            file.fontId = QFontDatabase::addApplicationFontFromData(data);
    }
    if (file.fontId >= 0)
        file.families = QFontDatabase::applicationFontFamilies(file.fontId);
    registry.files.insert(path, file);
    return file;
}

} // namespace

ResourceFontContext::ResourceFontContext()
    : m_registrationResult(S_FALSE)
{
}

QString ResourceFontContext::resourceFolder()
{
    return QStringLiteral(":/customFonts/fonts");
}

HRESULT ResourceFontContext::createFontCollection(const QString &folder, ResourceFontCollection *collection)
{
    if (!collection)
        return E_INVALIDARG;
    *collection = ResourceFontCollection();
    // The font database exists only beside a QGuiApplication; without one there is nothing to
    // register with, and asking Qt anyway would abort the program.
    if (m_registrationResult == S_FALSE)
        m_registrationResult = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? S_OK : E_FAIL;
    if (FAILED(m_registrationResult))
        return m_registrationResult;

    QStringList paths;
    QDirIterator it(folder, {QStringLiteral("*.ttf")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    // Directory order differs between file systems and the resource tree; a fixed order keeps the
    // family list, and so the fallback choice between two files of one family, stable.
    paths.sort();

    for (const QString &path : qAsConst(paths)) {
        const ResourceFontCollection::FontFile file = registerFontFile(path);
        if (file.fontId >= 0)
            collection->addFile(file);
    }
    return S_OK;
}
