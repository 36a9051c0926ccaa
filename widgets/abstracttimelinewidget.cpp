/*
 * Makes the timeline page through a factory that another layer registers, and gives the page's
 * optional hooks empty bodies. setFactory has to run before create, which otherwise returns null.
 */
#include "widgets/abstracttimelinewidget.h"

namespace {
// The local static is built on first use, so registering during another source file's static
// initialization works too.
AbstractTimelineWidget::Factory &registeredFactory()
{
    static AbstractTimelineWidget::Factory factory;
    return factory;
}
} // namespace

AbstractTimelineWidget::AbstractTimelineWidget(int styleType, int documentFlags, int, QWidget *parent, bool skipStyle)
    : PageWithToolbar(styleType, 0, parent, skipStyle)
    , IDocumentDependent(this, quint32(documentFlags))
{
    // The base styled itself before this class's overrides were in place.
    if (!skipStyle)
        applyStyle();
}

AbstractTimelineWidget::~AbstractTimelineWidget() = default;

AbstractTimelineWidget *AbstractTimelineWidget::create(int styleType, bool none, QWidget *mainWindow)
{
    // Calling an empty std::function would throw, so it is tested first.
    if (none || !registeredFactory())
        return nullptr;
    return registeredFactory()(styleType, mainWindow);
}

void AbstractTimelineWidget::setFactory(Factory factory)
{
    registeredFactory() = std::move(factory);
}

void AbstractTimelineWidget::changeClipProperty(const QString &, const QString &, const QVariant &)
{
}

void AbstractTimelineWidget::selectClip(const DocClipPtr &)
{
}

void AbstractTimelineWidget::onCurrentPageChanged(UiEnums::Page)
{
}

void AbstractTimelineWidget::setLibraryEmpty(bool)
{
}
