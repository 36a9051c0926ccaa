#pragma once

#include <QObject>
#include <QUrl>

// Stands in for the desktop's URL handler: QDesktopServices hands it the links it is asked to open.
class LinkCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};
