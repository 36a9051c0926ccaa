#pragma once

#include "pages/projectdayclock.h"

#include <QDate>
#include <QWidget>

#include <memory>

class MyVideosClipWidget;

// The tiles of the projects modified on one local day, newest first, flowing in rows under a header
// ("Сегодня", "Вчера", the date, or "Дата неизвестна") followed by a line. The projects page makes
// and deletes groups; a group owns its tiles through the widget tree. GUI thread only.
class MyVideosGroupWidget : public QWidget
{
    Q_OBJECT

public:
    MyVideosGroupWidget(const QDate &day, const ProjectDayClock &clock, QWidget *parent = nullptr);
    ~MyVideosGroupWidget() override;

    QDate date() const;
    QString headerText() const;
    // (Re)places the tile by its modification time, newest first.
    void addTile(MyVideosClipWidget *tile);
    // The tiles in the order they are shown.
    QList<MyVideosClipWidget *> tiles() const;

    void updateStyle();
    // Makes the header again (today may have become yesterday); repaints when it changed.
    void retranslate();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class Private;
    std::unique_ptr<Private> d;
};
