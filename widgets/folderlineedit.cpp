/*
 * Shows a path that is changed through a button and the system's dialogs, not by typing. The
 * constructor and both dialogs pass their paths through setPath, which turns away empty or missing
 * ones. The mode fixed at construction decides what the button does and how the path is displayed.
 * The two static helpers use no state of the field, so they can be called without one.
 */
#include "widgets/folderlineedit.h"

#include "uilib/csettingsstorage.h"
#include "uilib/csystemtools.h"
#include "uilib/paint/cstatecolors.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int FolderStyleType = 29;
constexpr int MaxPathLength = 32767;
constexpr int EditBorderColors = 4;

} // namespace

FolderLineEdit::FolderLineEdit(int mode, const QString &initialPath, QWidget *parent)
    : CLinEdit(FolderStyleType, parent)
    , m_mode(mode)
{
    m_browseButton = addButton(QStringLiteral(":/svg/folder-filled.svg"));
    connect(m_browseButton, &CButton::clicked, this, &FolderLineEdit::browse);
    setMaxLength(MaxPathLength);
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    if (mode == Reveal) {
        const QColor none;
        setBorderColors(CStateColors(Qt::transparent, Qt::transparent, Qt::transparent, none, Qt::transparent,
                                     Qt::transparent, Qt::transparent, none));
    } else {
        setBorderColors(Cpalette::current()->stateColors(EditBorderColors));
    }
    setPath(initialPath);
}

FolderLineEdit::~FolderLineEdit() = default;

bool FolderLineEdit::setPath(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return false;
    m_path = path;
    if (m_mode == Reveal) {
        const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
        setText(QDir::toNativeSeparators(folder));
    } else {
        setText(info.absoluteFilePath());
    }
    return true;
}

QString FolderLineEdit::path() const
{
    return text();
}

void FolderLineEdit::setButtonToolTip(const QString &toolTip)
{
    m_browseButton->setToolTip(toolTip);
}

void FolderLineEdit::setDialogTitle(const QString &title)
{
    m_dialogTitle = title;
}

void FolderLineEdit::setFileFilter(const QString &filter)
{
    m_fileFilter = filter;
}

CButton *FolderLineEdit::browseButton() const
{
    return m_browseButton;
}

QString FolderLineEdit::startFolder(const QString &remembered)
{
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    return CSettingsStorage::defaultDesktopPath();
}

QString FolderLineEdit::folderProblem(const QString &folder)
{
    if (folder.isEmpty())
        return QStringLiteral("Папка не выбрана!");
    // Asked of the file system with the caller's own (file-system) identity, as making the file will
    // be: a folder of another user or on a read-only mount says no.
    const QByteArray path = QFile::encodeName(folder);
    struct stat status = {};
    // stat follows symbolic links, so a link to a folder counts as that folder and a dangling link
    // as missing. Failures other than ENOENT and ENOTDIR, such as a parent that may not be
    // searched, get the write-protected message.
    if (::stat(path.constData(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return QStringLiteral("Выбранная папка не существует!");
        return QStringLiteral("Выбранная папка защищена от записи!");
    }
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("Выбранный путь не является папкой!");
    // Making an entry in a folder takes both write and search permission, hence the two bits.
    if (::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return QStringLiteral("Выбранная папка защищена от записи!");
    return QString();
}

void FolderLineEdit::browse()
{
    CSystemTools &tools = CSystemTools::instance();
    switch (m_mode) {
    case Reveal:
        tools.showInExplorer(m_path);
        break;
    case ChooseFolder:
        // An empty result is refused by setPath, so the former path stays.
        setPath(tools.getExistingDirectory(m_dialogTitle, text()));
        break;
    case ChooseFile:
        setPath(tools.getOpenFileName(m_dialogTitle, m_fileFilter, text()));
        break;
    default:
        break;
    }
}
