// A main window as the shared widgets see it: a page, a selected clip, and a record of the snapshots
// brought back to it. Applying one shows it, as the real window does.
#pragma once

#include "widgets/imainwindowstate.h"

#include <QList>
#include <QObject>
#include <QPair>

namespace kvtest {

class FakeMainWindow : public QObject, public IMainWindowState
{
    Q_OBJECT

public:
    UiEnums::Page currentPage() const override { return m_page; }
    DocClipPtr currentClip() const override { return m_clip; }
    void applyUiSnapshot(const DocClipPtr &clip, UiEnums::Page page) override
    {
        applied << qMakePair(clip, page);
        show(page, clip);
    }
    QMetaObject::Connection connectCurrentPageChanged(QObject *receiver,
                                                      std::function<void(UiEnums::Page)> slot) override
    {
        return connect(this, &FakeMainWindow::currentPageChanged, receiver, std::move(slot));
    }

    void show(UiEnums::Page page, const DocClipPtr &clip = DocClipPtr())
    {
        m_clip = clip;
        if (page == m_page)
            return;
        m_page = page;
        emit currentPageChanged(page);
    }

    // The pages brought back, in order.
    QList<UiEnums::Page> appliedPages() const
    {
        QList<UiEnums::Page> pages;
        for (const auto &entry : applied)
            pages << entry.second;
        return pages;
    }

    QList<QPair<DocClipPtr, UiEnums::Page>> applied;

signals:
    void currentPageChanged(UiEnums::Page page);

private:
    UiEnums::Page m_page = UiEnums::MediaLibrary;
    DocClipPtr m_clip;
};

} // namespace kvtest
