// The application shell as the title bar sees it: it counts the dialogs asked for, gives a download
// page and catches the links the desktop is asked to open. Registered for its lifetime.
#pragma once

#include "widgets/ishellactions.h"

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

namespace kvtest {

class FakeShell : public QObject, public IShellActions
{
    Q_OBJECT

public:
    FakeShell()
    {
        IShellActions::setInstance(this);
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    ~FakeShell() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        IShellActions::setInstance(nullptr);
    }

    QString downloadUrl() const override { return QStringLiteral("https://downloads.example.org/editor"); }
    void showAbout() override { ++aboutShown; }
    void showSettings() override { ++settingsShown; }

    int aboutShown = 0;
    int settingsShown = 0;
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

} // namespace kvtest
