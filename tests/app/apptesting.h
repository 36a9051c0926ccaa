#pragma once
// Helpers that several suites of the shell share: an unprivileged file-system user for the cases
// that need a folder the user may not write, a whole-file write, and the UI tools as the
// application makes them. Header only.
#include "app/application.h"
#include "app/ui/ui.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <sys/fsuid.h>
#include <sys/types.h>
#include <unistd.h>

namespace apptest {

constexpr uid_t Nobody = 65534;

// While it lives, this thread reaches files as an unprivileged user (root may write anywhere).
class FileSystemUser
{
public:
    FileSystemUser() { m_previous = ::setfsuid(::geteuid() == 0 ? Nobody : ::geteuid()); }
    ~FileSystemUser() { ::setfsuid(m_previous); }
    FileSystemUser(const FileSystemUser &) = delete;
    FileSystemUser &operator=(const FileSystemUser &) = delete;

private:
    int m_previous = 0;
};

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The tools as the application makes them: constructed, then their icons and texts registered.
inline std::unique_ptr<Ui> makeUi()
{
    auto ui = std::make_unique<Ui>(Application::instance());
    ui->registerIcons();
    return ui;
}

} // namespace apptest
