// A timeline page for the main window's cases while the storyboard page is not registered: it
// records what the window asks of it and selects clips when a case says so, as the user's click on a
// tile would. Header only.
#pragma once

#include "widgets/abstracttimelinewidget.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace apptest {

struct PropertyRequest
{
    QString clipUuid;
    QString property;
    QVariant value;
};

class RecordingTimeline : public AbstractTimelineWidget
{
public:
    RecordingTimeline(int styleType, QWidget *parent)
        : AbstractTimelineWidget(styleType, 0, 0, parent, false)
    {
        setMinimumHeight(160);
    }

    // While registered, every main window gets a recording page.
    static void registerFactory()
    {
        setFactory([](int styleType, QWidget *parent) { return new RecordingTimeline(styleType, parent); });
    }

    void retranslate() override {}
    void placeOnTimeline(const QMimeData *, int) override {}
    void changeClipProperty(const QString &clipUuid, const QString &property, const QVariant &value) override
    {
        requests << PropertyRequest{clipUuid, property, value};
    }
    void selectClip(const DocClipPtr &clip) override { selected = clip; }
    void onCurrentPageChanged(UiEnums::Page page) override { pages << page; }

    // The user picks a tile.
    void pick(const DocClipPtr &clip) { emit selectionChanged(clip); }

    QList<PropertyRequest> requests;
    QList<UiEnums::Page> pages;
    DocClipPtr selected;

protected:
    void onDocumentChanged(Document *) override {}
};

} // namespace apptest
