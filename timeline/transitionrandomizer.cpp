/*
 * Picks a random transition uuid from the library model. draw() collects the candidates and hands
 * their number to drawIndex(), which remembers the last index for the whole process, so callers
 * share one memory until resetMemory().
 */
#include "timeline/transitionrandomizer.h"

#include "document/idocumenthost.h"
#include "foundation/enums.h"
#include "library/medialibrarymodel.h"

#include <QRandomGenerator>
#include <QStringList>

#include <atomic>

namespace {

std::atomic<int> lastIndex{-1};

const QString NoneItem = QStringLiteral("{70bf0ef1-45c0-400d-a8d8-e9a6f69cd34b}");
const QString RandomItem = QStringLiteral("{12376f4e-d17e-4626-b074-02953fb16341}");

QStringList candidates()
{
    const IDocumentHost *host = IDocumentHost::instance();
    const MediaLibraryModel *model = host ? host->modelByClipType(Enums::TransitionClip) : nullptr;
    QStringList uuids;
    if (!model)
        return uuids;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString uuid = model->item(model->index(row, 0)).uuid;
        if (uuid != NoneItem && uuid != RandomItem)
            uuids.append(uuid);
    }
    return uuids;
}

} // namespace

int TransitionRandomizer::drawIndex(int count)
{
    if (count <= 0)
        return -1;
    if (count == 1)
        return 0;
    const int previous = lastIndex.load();
    int index = previous;
    // Redraws until the index differs. The early returns above matter: with one candidate and 0
    // remembered this would never end. After a reset the memory is -1, so the first draw is taken.
    while (index == previous)
        index = static_cast<int>(QRandomGenerator::global()->bounded(count));
    lastIndex.store(index);
    return index;
}

QString TransitionRandomizer::draw()
{
    const QStringList uuids = candidates();
    const int index = drawIndex(uuids.size());
    return index < 0 ? QString() : uuids.at(index);
}

void TransitionRandomizer::resetMemory()
{
    lastIndex.store(-1);
}
