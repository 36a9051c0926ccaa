#pragma once
// Programs without the application object (the corpus readers, tools, benchmarks) need preset
// libraries for the clips that refer to presets: this host keeps one library per clip type of its
// own and has no current document. Header only, so that programs that do not link the test support
// library can use it.
#include "document/idocumenthost.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"

#include <QHash>
#include <QUuid>

#include <memory>

namespace kvtest {

class PresetHost : public IDocumentHost
{
public:
    Document *currentDocument() const override { return nullptr; }
    void setCurrentDocument(Document *) override {}
    QMetaObject::Connection connectCurrentDocumentChanged(QObject *, std::function<void(Document *)>) override
    {
        return QMetaObject::Connection();
    }
    MediaLibraryModel *modelByClipType(Enums::ClipType type) const override
    {
        std::shared_ptr<MediaLibraryModel> &model = m_models[type];
        if (!model)
            model = std::make_shared<MediaLibraryModel>();
        return model.get();
    }
    void setAutosaveSuspended(bool) override {}

    // Registers a host for the life of the process unless one is registered already.
    static IDocumentHost *ensureRegistered()
    {
        if (!IDocumentHost::instance()) {
            static PresetHost host;
            IDocumentHost::setInstance(&host);
        }
        return IDocumentHost::instance();
    }

private:
    mutable QHash<int, std::shared_ptr<MediaLibraryModel>> m_models;
};

// One item per preset kind in the registered host's libraries, made once per process.
inline QString presetItem(Enums::ClipType type)
{
    static QHash<int, QString> uuids;
    IDocumentHost *host = PresetHost::ensureRegistered();
    if (!uuids.contains(type)) {
        MediaLibraryItem item;
        item.clipType = type;
        item.uuid = QUuid::createUuid().toString();
        host->modelByClipType(type)->mergeItems({item});
        uuids.insert(type, item.uuid);
    }
    return uuids.value(type);
}

} // namespace kvtest
