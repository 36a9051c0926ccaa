#include "uilib/windows/sharedfiledialog.h"

#include "uilib/style/cpalette.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPalette>

namespace {

// Where a question opens and the name it proposes, read from its start as Qt's static functions read
// the path they are given: an existing folder opens itself; anything else opens its folder, when that
// exists, and proposes its own name. Without a folder that exists the dialog stays where it was last.
struct StartPlace
{
    QString folder; // empty: where the dialog stands
    QString name;
};

StartPlace startPlace(const QString &start)
{
    if (start.isEmpty())
        return {};
    const QFileInfo info(QDir::current(), start);
    const QFileInfo folder(info.absolutePath());
    StartPlace place;
    if (folder.exists() && folder.isDir())
        place.folder = info.isDir() ? QDir::cleanPath(info.absoluteFilePath()) : folder.absoluteFilePath();
    if (!info.isDir())
        place.name = info.fileName();
    return place;
}

// A folder question that shows folders only takes the mode the static function gives it: the plain
// folder mode would clear that option again.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
QFileDialog::FileMode fileModeOf(const SharedFileDialog::Question &question)
{
    if (question.mode == QFileDialog::Directory && question.options.testFlag(QFileDialog::ShowDirsOnly))
        return QFileDialog::DirectoryOnly;
    return question.mode;
}
QT_WARNING_POP

QString defaultTitle(const SharedFileDialog::Question &question)
{
    if (question.acceptMode == QFileDialog::AcceptSave)
        return QFileDialog::tr("Save As");
    if (question.mode == QFileDialog::Directory)
        return QFileDialog::tr("Find Directory");
    return QFileDialog::tr("Open");
}

// Takes back the name typed or proposed and the files selected in the question before. The names are
// those of Qt's own dialog form. The name first: Qt selects what the name field names as it changes,
// and an empty name names the folder itself.
void forgetChoice(QFileDialog &dialog)
{
    if (auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        edit->clear();
    for (const char *name : {"listView", "treeView"}) {
        auto *view = dialog.findChild<QAbstractItemView *>(QLatin1String(name));
        if (view && view->selectionModel())
            view->selectionModel()->clear();
    }
}

// The colours of the running theme for a dialog Qt draws itself: its window, fields and lists on the
// theme's dialog ground, texts that read on it and the theme's accent for the selection, so that it is
// not a light window inside the dark editor. Qt's own widgets take the palette down to every child.
QPalette themedDialogPalette(const Cpalette &theme)
{
    const QColor ground = theme.color(6);
    const QColor field = ground.lightness() < 128 ? ground.darker(135) : ground.lighter(103);
    QPalette palette(ground, ground);
    const QColor text = theme.textColorOn(ground);
    const QColor accent = theme.color(0);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, text);
        palette.setColor(group, QPalette::Base, field);
        palette.setColor(group, QPalette::AlternateBase, field.lighter(112));
        palette.setColor(group, QPalette::Highlight, accent);
        palette.setColor(group, QPalette::HighlightedText, theme.textColorOn(accent));
        palette.setColor(group, QPalette::Link, accent);
        palette.setColor(group, QPalette::ToolTipBase, ground);
        palette.setColor(group, QPalette::ToolTipText, text);
        QColor placeholder = text;
        placeholder.setAlpha(128);
        palette.setColor(group, QPalette::PlaceholderText, placeholder);
    }
    // Disabled texts halfway between text and ground: greyed, still readable.
    const QColor greyed = QColor::fromRgbF((text.redF() + ground.redF()) / 2, (text.greenF() + ground.greenF()) / 2,
                                           (text.blueF() + ground.blueF()) / 2);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, greyed);
    palette.setColor(QPalette::Disabled, QPalette::Base, ground);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, ground.lighter(130));
    return palette;
}

} // namespace

SharedFileDialog::~SharedFileDialog()
{
    // Qt writes its settings file now, once for the whole run.
    delete m_dialog.data();
}

QStringList SharedFileDialog::ask(QWidget *parent, const Question &question)
{
    if (m_asking)
        return askOnce(parent, question);
    QPointer<QFileDialog> shown = &dialog(startPlace(question.start).folder);
    QWidget *window = parent ? parent->window() : nullptr;
    // The dialog closed last can still be the active window until the platform's activation change
    // arrives: it is no parent of its own, and it shows as a fresh dialog does, not active yet (an
    // active one would keep the name field's focus from the name a question proposes).
    if (window == shown)
        window = nullptr;
    if (QApplication::activeWindow() == shown)
        QApplication::setActiveWindow(window);
    if (shown->parentWidget() != window)
        shown->setParent(window, shown->windowFlags());
    setUp(*shown, question);
    m_asking = true;
    const int answer = shown->exec();
    m_asking = false;
    if (!shown)
        return {};
    const QStringList chosen = answer == QDialog::Accepted ? shown->selectedFiles() : QStringList();
    if (shown->parentWidget())
        shown->setParent(nullptr, shown->windowFlags());
    return chosen;
}

QFileDialog &SharedFileDialog::dialog(const QString &folder)
{
    if (!m_dialog) {
        // Made in the question's folder: a dialog made elsewhere first lists the folder it was made
        // in (the working folder), on the GUI thread as the listing comes in.
        m_dialog = new QFileDialog(nullptr, QString(), folder);
        // As the static functions ask: local files only.
        m_dialog->setSupportedSchemes({QStringLiteral("file")});
        m_defaultFilters = m_dialog->nameFilters();
    }
    return *m_dialog;
}

QStringList SharedFileDialog::askOnce(QWidget *parent, const Question &question)
{
    // On the heap: a parent that goes while the dialog runs takes the dialog with it.
    QPointer<QFileDialog> once = new QFileDialog(parent ? parent->window() : nullptr);
    once->setSupportedSchemes({QStringLiteral("file")});
    setUp(*once, question);
    const int answer = once->exec();
    if (!once)
        return {};
    const QStringList chosen = answer == QDialog::Accepted ? once->selectedFiles() : QStringList();
    delete once.data();
    return chosen;
}

void SharedFileDialog::setUp(QFileDialog &dialog, const Question &question) const
{
    // Each question: the theme may have changed since the one before.
    if (const Cpalette *theme = Cpalette::current())
        dialog.setPalette(themedDialogPalette(*theme));
    // In the order of the static functions: the filters on an open dialog, then the mode (which sets
    // the folders-only option and the filter box of a folder question), the options and saving; the
    // title last, as a mode change puts back Qt's own.
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (question.filter.isEmpty())
        dialog.setNameFilters(m_defaultFilters);
    else
        dialog.setNameFilter(question.filter);
    dialog.setFileMode(fileModeOf(question));
    dialog.setOptions(question.options);
    if (question.acceptMode == QFileDialog::AcceptSave)
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setWindowTitle(question.title.isEmpty() ? defaultTitle(question) : question.title);
    const StartPlace place = startPlace(question.start);
    if (!place.folder.isEmpty())
        dialog.setDirectory(place.folder);
    forgetChoice(dialog);
    if (!place.name.isEmpty())
        dialog.selectFile(place.name);
}
