/*
 * Shows the effect library as a list in which the selected, numbered items are the filters of the
 * bound scene. The scene's property holds uuids of effect clips, not of library items, so the
 * document is asked for each clip's library uuid before the list can show it. setClip binds the
 * scene and fills the list; onFilterClicked switches one filter on or off in the document. The
 * document's queued change signal then leads back through onClipPropertyChanged, which rebuilds
 * selection and numbers from the changed value, so clicks, resets and undo end in the same place.
 */
#include "properties/privateeffectspage.h"

#include "document/document.h"
#include "document/idocumenthost.h"
#include "foundation/propertykeys.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibrarymodel.h"
#include "library/medialibraryproxymodel.h"
#include "properties/irepositoryviews.h"
#include "widgets/listminimumrows.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QItemSelectionModel>
#include <QPointer>

namespace {

QString changeFiltersText()
{
    return QStringLiteral("Изменение фильтров");
}

QString resetFiltersText()
{
    return QStringLiteral("Сброс фильтров");
}

} // namespace

// The page's state, a child object of the page and so deleted with it.
class PrivateEffectsPage::Private : public QObject
{
public:
    explicit Private(PrivateEffectsPage *page)
        : QObject(page)
    {
    }

    QPointer<Document> document;
    DocClipPtr clip;
    // The effect track above the scene's own track; new filter clips are made on it.
    QString effectTrackUuid;
    QMetaObject::Connection documentConnection;
    bool updating = false;
    // The last order number given out by numberFilters.
    int appliedCount = 0;
    MediaLibraryModel *effectsModel = nullptr;
    MediaLibraryProxyModel *proxy = nullptr;
    QAbstractItemView *view = nullptr;

    // Needs a bound scene: callers check clip first.
    QStringList videoEffects() const { return clip->property(PropertyKeys::VideoEffects).toStringList(); }

    // The list's index of the library item a filter clip shows; invalid for an unknown clip.
    QModelIndex viewIndexOfFilterClip(const QString &filterClipUuid) const
    {
        const DocClipPtr filter = document ? document->clip(filterClipUuid) : DocClipPtr();
        if (!filter || !effectsModel)
            return QModelIndex();
        // The view works on the proxy, so the source index is mapped; an item the proxy leaves out
        // maps to an invalid index.
        return proxy->mapFromSource(effectsModel->indexByUuid(filter->libUuid()));
    }
};

PrivateEffectsPage::PrivateEffectsPage(QWidget *parent)
    : PropertyPage(0, parent)
    , d(new Private(this))
{
    IDocumentHost *host = IDocumentHost::instance();
    d->effectsModel = host ? host->modelByClipType(Enums::EffectClip) : nullptr;
    d->proxy = new MediaLibraryProxyModel(this);
    d->proxy->setSourceModel(d->effectsModel);
    // The hidden folder holds "no effect", the motions and the other effects that are no filters.
    d->proxy->setExcludedFolders({QString(MediaItemsUuids::HiddenFolder)});

    if (IRepositoryViews *views = IRepositoryViews::instance()) {
        d->view = views->createView(this);
        // The selection shows the filters that are on: none while the scene has none.
        views->allowEmptySelection(d->view);
        // Several filters can be on at once, and a plain click switches one item without touching
        // the others.
        d->view->setSelectionMode(QAbstractItemView::MultiSelection);
        d->view->setModel(d->proxy);
        // The list takes the page's room, and never less than two whole rows: a lower page scrolls.
        new ListMinimumRows(d->view, 2);
        pageLayout()->addWidget(d->view, 1);
        connect(d->view, &QAbstractItemView::clicked, this, &PrivateEffectsPage::onFilterClicked);
    }
    // The page stays disabled until setClip finds a scene with an effect track and a valid filter
    // property.
    setEnabled(false);
}

PrivateEffectsPage::~PrivateEffectsPage() = default;

QAbstractItemView *PrivateEffectsPage::view() const
{
    return d->view;
}

MediaLibraryProxyModel *PrivateEffectsPage::proxy() const
{
    return d->proxy;
}

// Binds the page to a scene. The same document and scene again change nothing, which also keeps
// the signal from being connected twice.
void PrivateEffectsPage::setClip(Document *document, const DocClipPtr &clip)
{
    if (document == d->document && clip == d->clip)
        return;
    // The old connection goes before any early return, so a page left disabled no longer follows
    // the previous document.
    QObject::disconnect(d->documentConnection);
    d->document = document;
    d->clip = clip;
    if (!document || !clip) {
        setEnabled(false);
        return;
    }
    d->effectTrackUuid = document->effectTrackAbove(document->trackOfClip(clip->uuid()));
    if (d->effectTrackUuid.isEmpty()) {
        setEnabled(false);
        return;
    }
    const QVariant effects = clip->property(PropertyKeys::VideoEffects);
    if (d->effectsModel)
        d->effectsModel->clearAppliedOrder();
    // Called directly to fill the list at once. An invalid value reads as an empty list, so the
    // previous scene's selection and numbers are cleared before the page is disabled.
    onClipPropertyChanged(clip->uuid(), PropertyKeys::VideoEffects, effects);
    if (!effects.isValid()) {
        setEnabled(false);
        return;
    }
    // Queued: the list is read back after the change has landed, undo and redo included.
    d->documentConnection = connect(document, &Document::clipPropertyChanged, this,
                                    &PrivateEffectsPage::onClipPropertyChanged, Qt::QueuedConnection);
    setEnabled(true);
}

void PrivateEffectsPage::onClipPropertyChanged(const QString &clipUuid, const QString &property, const QVariant &value)
{
    if (d->updating || !d->document || !d->clip || clipUuid != d->clip->uuid() ||
        property != PropertyKeys::VideoEffects)
        return;
    // numberFilters only adds to the selection, so the old one must be cleared first.
    if (d->view)
        d->view->clearSelection();
    numberFilters(value.toStringList(), true);
}

// Numbers the filters from 1 in list order and, if asked, selects them. A clip that leads to no
// item in the list is skipped without using up a number: for a, b, c with b unknown, a gets 1 and
// c gets 2.
void PrivateEffectsPage::numberFilters(const QStringList &filterClips, bool select)
{
    d->appliedCount = 0;
    if (!d->effectsModel)
        return;
    d->effectsModel->clearAppliedOrder();
    for (const QString &uuid : filterClips) {
        const QModelIndex index = d->viewIndexOfFilterClip(uuid);
        if (!index.isValid())
            continue;
        if (select && d->view)
            d->view->selectionModel()->select(index, QItemSelectionModel::Select);
        d->proxy->setData(index, ++d->appliedCount, MediaLibraryModel::AppliedOrderRole);
    }
}

// Switches the clicked filter. With clips a and b applied, a click on the filter of a deletes that
// clip and stores just b, which becomes number 1; a click on a third filter makes clip c, stores
// a, b, c and numbers it 3.
void PrivateEffectsPage::onFilterClicked(const QModelIndex &index)
{
    if (!d->document || !d->clip || !index.isValid())
        return;
    d->updating = true;
    const QString filter = index.data(MediaLibraryModel::UuidRole).toString();
    // An applied filter passes even if the library no longer has it, so it can still be switched
    // off.
    if (!filter.isEmpty() && (isApplied(filter) || canMakeFilterClip(filter))) {
        Document *document = d->document;
        // The macro joins the clip change and the list change into one undo step.
        document->beginMacro(changeFiltersText());
        QString removed;
        // This is a local copy, so deleting clips in the document does not disturb the loop over
        // it.
        QStringList list = d->videoEffects();
        for (const QString &uuid : qAsConst(list)) {
            const DocClipPtr applied = document->clip(uuid);
            if (applied && applied->libUuid() == filter) {
                removed = uuid;
                document->deleteClip(uuid);
                d->proxy->setData(index, 0, MediaLibraryModel::AppliedOrderRole);
            }
        }
        bool changed = false;
        // With nothing removed the filter was off, so a clip is made for it that spans the scene's
        // position and duration.
        if (!removed.isEmpty()) {
            list.removeOne(removed);
            changed = true;
        } else {
            // A filter clip that could not be made is left out of the list rather than named by an
            // empty uuid.
            const QString created = document->createClip(Enums::EffectClip, d->effectTrackUuid, filter,
                                                         d->clip->clipPos(), d->clip->clipDuration());
            if (!created.isEmpty()) {
                list.append(created);
                changed = true;
            }
        }
        if (changed)
            document->setClipProperty(d->clip->uuid(), PropertyKeys::VideoEffects, list, Enums::DontMerge);
        document->endMacro();
        // The numbers are refreshed at once from the local list; the selection is left as the
        // click made it.
        numberFilters(list, false);
    }
    d->updating = false;
}

bool PrivateEffectsPage::isApplied(const QString &filter) const
{
    // The property names clips, so each one's library uuid is compared. The caller has checked the
    // document and the scene.
    for (const QString &uuid : d->videoEffects()) {
        const DocClipPtr applied = d->document->clip(uuid);
        if (applied && applied->libUuid() == filter)
            return true;
    }
    return false;
}

bool PrivateEffectsPage::canMakeFilterClip(const QString &filter) const
{
    // The document makes effect clips of the application's effect library; an item it no longer
    // knows would leave an undo step that does nothing.
    IDocumentHost *host = IDocumentHost::instance();
    const MediaLibraryModel *library = host ? host->modelByClipType(Enums::EffectClip) : nullptr;
    return library && library->indexByUuid(filter).isValid();
}

void PrivateEffectsPage::resetFilters()
{
    if (!d->document || !d->clip || !d->effectsModel)
        return;
    const QStringList list = d->videoEffects();
    // With no filters there is nothing to undo, so no macro is opened.
    if (list.isEmpty())
        return;
    Document *document = d->document;
    document->beginMacro(resetFiltersText());
    for (const QString &uuid : list)
        document->deleteClip(uuid);
    // An empty list is still a valid value; an invalid one would make setClip disable the page.
    // The list view is not touched here: it follows through the queued change signal.
    document->setClipProperty(d->clip->uuid(), PropertyKeys::VideoEffects, QStringList(), Enums::DontMerge);
    document->endMacro();
}

void PrivateEffectsPage::retranslate()
{
    // The view came from the registered provider, which also refreshes its texts; without a
    // provider or a view nothing happens.
    if (IRepositoryViews *views = IRepositoryViews::instance(); views && d->view)
        views->retranslate(d->view);
}

void PrivateEffectsPage::applyStyle()
{
    if (IRepositoryViews *views = IRepositoryViews::instance(); views && d->view)
        views->applyStyle(d->view);
}
