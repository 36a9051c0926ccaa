/*
 * Draws a random effect uuid from the effects library of the document host. The candidate list is
 * rebuilt on each draw, so it follows the library, and what is remembered between draws is an
 * index into that list, not a uuid.
 */
#include "timeline/motionrandomizer.h"

#include "document/idocumenthost.h"
#include "foundation/enums.h"
#include "library/medialibrarymodel.h"

#include <QRandomGenerator>
#include <QStringList>

#include <atomic>

const QString MotionRandomizer::MotionFolderUuid = QStringLiteral("{A3B445C3-868C-452E-8818-447A27B8DCF0}");

namespace {

std::atomic<int> lastIndex{-1};

const QString NoEffectItem = QStringLiteral("{248bb39a-17aa-11e9-ab14-d663bd873d93}");
const QString RandomItem = QStringLiteral("{4809C2DA-E18D-44F5-8F25-F8298C3D3EEB}");

QStringList candidates()
{
    const IDocumentHost *host = IDocumentHost::instance();
    const MediaLibraryModel *model = host ? host->modelByClipType(Enums::EffectClip) : nullptr;
    QStringList uuids;
    if (!model)
        return uuids;
    for (int row = 0; row < model->rowCount(); ++row) {
        const MediaLibraryItem item = model->item(model->index(row, 0));
        if (item.folders.contains(MotionRandomizer::MotionFolderUuid) && item.uuid != NoEffectItem &&
            item.uuid != RandomItem)
            uuids.append(item.uuid);
    }
    return uuids;
}

} // namespace

QString MotionRandomizer::draw()
{
    const QStringList uuids = candidates();
    if (uuids.isEmpty())
        return QString();
    if (uuids.size() == 1)
        return uuids.first();
    // Draws again until the index differs from the last one. A single candidate has to return
    // above, as index 0 would repeat here for ever; after a reset the remembered -1 matches no
    // index.
    const int previous = lastIndex.load();
    int index = previous;
    while (index == previous)
        index = static_cast<int>(QRandomGenerator::global()->bounded(uuids.size()));
    lastIndex.store(index);
    return uuids.at(index);
}

void MotionRandomizer::resetMemory()
{
    lastIndex.store(-1);
}
