#pragma once

#include "tests/timeline/tilefixture.h"
#include "tests/timeline/timelinefixture.h"
#include "timeline/simpletimelineclipwidget.h"
#include "timeline/simpletimelinecontentcontainer.h"
#include "timeline/simpletimelineposslider.h"
#include "timeline/simpletimelinetrackwidget.h"
#include "timeline/simpletimelinewidget.h"
#include "widgets/clipsscrollarea.h"
#include "widgets/clipwidgetsgroup.h"

#include <QLayout>
#include <QTimer>

// The storyboard page in the tiles' host window over the tiles' project (media made by the ffmpeg
// program). Coalescing timers are driven by turning the event loop until they have fired, never by
// waiting for time to pass.
namespace timelinetest {

constexpr int kPageStyle = 1032;

// The same helper as the editor's tests: files that use both namespaces share a build batch.
using kvtest::ms;

class TimelineWidgetFixture : public tiletest::TileFixture
{
protected:
    void SetUp() override
    {
        TileFixture::SetUp();
        host->resize(1200, 340);
        page = new SimpleTimelineWidget(kPageStyle, host.get());
        page->setGeometry(0, 0, 1200, 340);
        page->show();
    }

    void TearDown() override
    {
        delete page;
        TileFixture::TearDown();
    }

    // Turns the event loop until none of the page's timers is pending (each is single-shot, so this
    // ends once the burst has been worked off). Another page than the fixture's may be named.
    void settle(SimpleTimelineWidget *which = nullptr)
    {
        SimpleTimelineWidget *page = which ? which : this->page;
        for (int turn = 0; turn < 1000; ++turn) {
            QCoreApplication::processEvents();
            bool pending = false;
            for (auto id : {SimpleTimelineWidget::LayerTimer, SimpleTimelineWidget::RelayoutTimer,
                            SimpleTimelineWidget::EnsureVisibleTimer, SimpleTimelineWidget::SelectionTimer,
                            SimpleTimelineWidget::SyncSliderTimer})
                pending = pending || page->timer(id)->isActive();
            if (!pending)
                break;
            // A 10 ms coalescing timer is fired at once: the test does not wait for its interval.
            for (auto id : {SimpleTimelineWidget::LayerTimer, SimpleTimelineWidget::RelayoutTimer}) {
                QTimer *timer = page->timer(id);
                if (timer->isActive()) {
                    timer->stop();
                    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
                }
            }
        }
        page->container()->layout()->activate();
        QCoreApplication::processEvents();
    }

    DocClipPtr scene(qint64 posMs, qint64 durationMs, const QString &libUuid = QString())
    {
        return addClip(Enums::PhotoClip, libUuid.isEmpty() ? photoItem : libUuid, posMs, durationMs);
    }

    SimpleTimelineClipWidget *tileOf(const DocClipPtr &clip) const { return page->clipWidget(clip->uuid()); }
    DocClipPtr selectedClip() const
    {
        SimpleTimelineClipWidget *tile = page->selectedClipWidget();
        return tile ? tile->clip() : DocClipPtr();
    }

    SimpleTimelineWidget *page = nullptr;
};

} // namespace timelinetest
