// libFuzzer target for the project file reader and writer: a project file comes from disk, from a
// package made on another machine or from an older version, and any bytes in it must give a clean
// failure or a consistent project, never a crash, a hang or an unbounded allocation. Built only by
// build.sh (a clang build of the whole editor with the sanitizers).
#include "document/docclip.h"
#include "document/document.h"
#include "document/metatypes.h"
#include "library/medialibrarymodel.h"
#include "storage/documentserializer.h"
#include "storage/effectrepository.h"
#include "storage/textpresetsrepository.h"
#include "storage/transitionsrepository.h"
#include "tests/support/presethost.h"
#include "uilib/capplicaiton.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

QString scratchFolder()
{
    // Saved projects go to tmpfs: every input that loads is written and read back.
    static const QString folder = [] {
        const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString f = QStringLiteral("%1/kv-serializer-fuzz-%2").arg(base).arg(getpid());
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

void fill(MediaLibraryModel *model, BaseMediaRepository &&repository)
{
    if (model && model->rowCount() == 0)
        model->setRepository(&repository);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "documentserializer_fuzz";
    static char *argv[] = {name, nullptr};
    // The readers need of the editor's application only what the layers below it register: the
    // clip property types and a host with the preset libraries, filled as the editor fills them.
    static auto *app = new CApplicaiton(argc, argv);
    Q_UNUSED(app);
    registerMetaTypes();
    IDocumentHost *host = kvtest::PresetHost::ensureRegistered();
    fill(host->modelByClipType(Enums::TextClip), TextPresetsRepository(false));
    fill(host->modelByClipType(Enums::EffectClip), EffectRepository());
    fill(host->modelByClipType(Enums::TransitionClip), TransitionsRepository());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const QString path = scratchFolder() + "/document.json";
    QFile::remove(path);

    // As the import reads a package entry, with renewed identities every other time.
    DocumentSerializer reader;
    reader.setRenewUuids(size % 2 == 1);
    std::unique_ptr<Document> doc(reader.createFromBytes(bytes));
    if (!doc) {
        if (reader.errorText().isEmpty() || reader.errorText().startsWith("Invalid json") ||
            reader.errorText().startsWith("JSON error:"))
            return 0;
        abort();
    }

    // What loaded is written whole, listed and read again, edited through the document and unloaded.
    DocumentSerializer writer;
    if (!writer.save(doc.get(), path))
        abort();
    std::unique_ptr<Document> listed(writer.loadMeta(path, nullptr));
    if (!listed || !writer.load(listed.get(), path))
        abort();
    // Every clip on a track of the order is written; a track that lost its place to another one with
    // the same index is not.
    const QStringList ordered = doc->trackUuids();
    int placed = 0;
    for (const DocClipPtr &clip : doc->clips())
        placed += ordered.contains(doc->trackOfClip(clip->uuid())) ? 1 : 0;
    if (listed->clips().size() != placed)
        abort();
    const QString track = listed->mainVideoTrack(true);
    listed->addTrack(Enums::TextTrack, QString(), -1);
    listed->updateThumbnail();
    listed->setTitle("fuzz");
    if (!writer.saveMeta(listed.get(), path) || !writer.save(listed.get(), path))
        abort();
    writer.unload(listed.get());
    if (!track.isEmpty() && !writer.load(listed.get(), path))
        abort();
    return 0;
}
