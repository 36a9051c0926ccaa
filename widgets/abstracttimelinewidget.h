#pragma once

#include "document/docclip.h"
#include "document/idocumentdependent.h"
#include "document/uienums.h"
#include "widgets/pagewithtoolbar.h"

#include <QString>
#include <QVariant>

#include <functional>

class QMimeData;

// The timeline page as the main window knows it: a page with a toolbar that follows the current
// document. The storyboard timeline, which lives in a layer above this one, is its only
// implementation; it registers a factory at start-up, and create() makes pages through it.
class AbstractTimelineWidget : public PageWithToolbar, public IDocumentDependent
{
    Q_OBJECT

public:
    // Makes the concrete page: style type and parent.
    using Factory = std::function<AbstractTimelineWidget *(int styleType, QWidget *parent)>;

    AbstractTimelineWidget(int styleType, int documentFlags, int reserved, QWidget *parent, bool skipStyle);
    ~AbstractTimelineWidget() override;

    // Null when none is set (the main window then runs without a timeline page) or when no factory is
    // registered; otherwise a new page of the style type, a child of the main window.
    static AbstractTimelineWidget *create(int styleType, bool none, QWidget *mainWindow);
    // Registered by the layer that holds the concrete page; an empty factory unregisters it.
    static void setFactory(Factory factory);

    void retranslate() override = 0;
    // Places library items or files at a tile position.
    virtual void placeOnTimeline(const QMimeData *data, int tileIndex) = 0;
    virtual void changeClipProperty(const QString &clipUuid, const QString &property, const QVariant &value);
    virtual void selectClip(const DocClipPtr &clip);
    virtual void onCurrentPageChanged(UiEnums::Page page);
    virtual void setLibraryEmpty(bool empty);

Q_SIGNALS:
    void selectionChanged(DocClipPtr clip);
    void showPropertyPageRequest(DocClipPtr clip, UiEnums::Page propPage);
};
