/*
 * Fills the main window's title bar with the editor's controls and keeps them current. The
 * constructor builds the widgets, then connects them, then decides on the update link, since the
 * later steps use what build left. Without a window or title bar nothing is built, the pointers
 * stay null and later calls skip them. Settings signals lead back to refreshUpdateLink, a document
 * change to the title edit and window title, and clicks on the link, about and settings to the
 * shell.
 */
#include "widgets/titlebar.h"

#include "document/document.h"
#include "uilib/capplicaiton.h"
#include "uilib/csettingsstorage.h"
#include "uilib/csystemtools.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgeticon.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cplatformintegration.h"
#include "uilib/windows/ctitlebar.h"
#include "uilib/windows/cwindow.h"
#include "widgets/doctitlelineedit.h"
#include "widgets/ishellactions.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QVersionNumber>

#include <csignal>

namespace {

// The window buttons (minimise, maximise, restore, close) close the bar's main row.
constexpr int kWindowButtons = 4;

// Null when the application object is of another class or holds other settings; then no settings
// signal is connected and the update link stays hidden.
CSettingsStorage *settingsStorage()
{
    auto *application = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
    return application ? qobject_cast<CSettingsStorage *>(application->settings()) : nullptr;
}

// Versions compare by their numbers, so 1.10.0 is newer than 1.9.3 and 1.10 equals 1.10.0.
QVersionNumber versionOf(const QString &text)
{
    // Reading stops at the first part that is not a number, so 1.9.3-beta counts as 1.9.3; text
    // with no leading number gives a null version, which refreshUpdateLink takes as unknown.
    return QVersionNumber::fromString(text.trimmed()).normalized();
}

} // namespace

Titlebar::Titlebar(CWindow *mainWindow)
    : QObject(mainWindow)
    , CDrawable(-1)
    , IDocumentDependent(this, 0)
    , m_mainWindow(mainWindow)
{
    build();
    connectControls();
    refreshUpdateLink();
}

// The widgets are children of the bar and are deleted with it, so they are held in QPointers and
// checked before use.
Titlebar::~Titlebar() = default;

QString Titlebar::crashMarkerPath()
{
    return QDir::current().filePath(QStringLiteral("crashme.txt"));
}

void Titlebar::build()
{
    CTitleBar *bar = m_mainWindow ? m_mainWindow->titleBar() : nullptr;
    if (!bar)
        return;
    m_backButton = new CButton(1003, QStringLiteral(":/svg/back.svg"), bar);
    bar->leftLayout()->addWidget(m_backButton);

    m_updateLink = new CWidgetText(bar);
    m_updateLink->setTextFormat(Qt::RichText);
    m_updateLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Stays hidden until refreshUpdateLink, the constructor's last step, has compared the
    // versions.
    m_updateLink->hide();
    m_titleEdit = new DocTitleLineEdit(1041, bar);
    QBoxLayout *right = bar->rightLayout();
    right->addWidget(m_updateLink);
    right->addStretch();
    right->addWidget(m_titleEdit);
    right->addStretch();

    CPlatformIntegration *integration = m_mainWindow->platformIntegration();
    // Looked up once, here: adding or removing the file later changes nothing for this bar.
    if (QFileInfo::exists(crashMarkerPath())) {
        m_crashButton = new CButton(11, bar);
        m_crashButton->setText(QStringLiteral("Crash me!"));
        m_crashButton->setFixedHeight(24);
        right->addWidget(m_crashButton);
        if (integration)
            integration->addClientWidget(m_crashButton);
    }

    m_settingsButton = new CButton(1015, QStringLiteral(":/svg/settings-18.svg"), bar);
    m_aboutButton = new CButton(1015, QStringLiteral(":/svg/help.svg"), bar);
    if (auto *row = qobject_cast<QBoxLayout *>(bar->layout())) {
        // The count is taken before either insertion and both use the same index, so the second
        // button pushes the first to the right. With 6 items the index is 2: the about button goes
        // in at 2, then settings takes 2 and about moves to 3, ahead of the window buttons.
        const int count = row->count();
        row->insertWidget(count - kWindowButtons, m_aboutButton);
        row->insertWidget(count - kWindowButtons, m_settingsButton);
    }
    if (integration)
        integration->addClientWidgets({m_backButton, m_titleEdit, m_updateLink, m_settingsButton, m_aboutButton});
    // Comes after the widgets are made, because it also sizes the back button.
    applyStyle();
}

void Titlebar::connectControls()
{
    if (CSettingsStorage *settings = settingsStorage()) {
        connect(settings, &CSettingsStorage::updateCheckerEnabledChanged, this, &Titlebar::refreshUpdateLink);
        connect(settings, &CSettingsStorage::updateCheckerShowedVersionChanged, this, &Titlebar::refreshUpdateLink);
    }
    if (m_titleEdit)
        connect(m_titleEdit, &EditableLabel::clearFocusRequest, m_titleEdit, [this] { m_titleEdit->clearFocus(); });
    if (m_updateLink)
        connect(m_updateLink, &QLabel::linkActivated, this, &Titlebar::openDownloadPage);
    if (m_aboutButton)
        connect(m_aboutButton, &CButton::clicked, this, [] {
            // The shell is asked for at the click, not when connecting, so it may appear later
            // than the bar; without one the click does nothing.
            if (IShellActions *shell = IShellActions::instance())
                shell->showAbout();
        });
    if (m_settingsButton)
        connect(m_settingsButton, &CButton::clicked, this, [] {
            if (IShellActions *shell = IShellActions::instance())
                shell->showSettings();
        });
    if (m_crashButton)
        // A crash on purpose, for trying the crash report on a developer's machine.
        connect(m_crashButton, &CButton::clicked, this, [] { std::raise(SIGSEGV); });
}

CButton *Titlebar::backButton() const
{
    return m_backButton;
}

void Titlebar::setBackButtonVisible(bool visible)
{
    if (m_backButton)
        m_backButton->setVisible(visible);
    CTitleBar *bar = m_mainWindow ? m_mainWindow->titleBar() : nullptr;
    if (bar && bar->iconWidget())
        bar->iconWidget()->setVisible(!visible);
}

// The tooltips are set only here, not in build, so this has to run once after construction as well
// as on a language change. The link's text is rewritten even while it is hidden; its visibility is
// left alone.
void Titlebar::retranslate()
{
    setUpdateLinkText();
    updateWindowTitle();
    if (m_backButton)
        m_backButton->setToolTip(QStringLiteral("Назад"));
    if (m_settingsButton)
        m_settingsButton->setToolTip(QStringLiteral("Параметры программы"));
    if (m_aboutButton)
        m_aboutButton->setToolTip(QStringLiteral("О программе"));
}

void Titlebar::applyStyle()
{
    CTitleBar *bar = m_mainWindow ? m_mainWindow->titleBar() : nullptr;
    Cpalette *palette = Cpalette::current();
    if (!bar || !palette)
        return;
    // One margin serves both ends of the bar: left of the icon and right of the right-hand layout.
    const int margin = palette->metric(1012);
    setWidgetFont(bar, 12, 50, QStringLiteral("Tahoma"));
    bar->setFixedHeight(palette->metric(1020));
    if (CWidgetIcon *icon = bar->iconWidget()) {
        icon->setIconByName(QStringLiteral(":/appicon.png"));
        icon->setContentsMargins(margin, 0, 0, 0);
    }
    if (CWidgetText *title = bar->titleLabel()) {
        title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        title->setContentsMargins(11, 0, 0, 0);
    }
    if (QBoxLayout *right = bar->rightLayout())
        right->setContentsMargins(0, 1, margin, 0);
    if (QWidget *rightArea = bar->rightArea())
        rightArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (m_backButton) {
        m_backButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        m_backButton->setFixedWidth(52);
    }
}

void Titlebar::refreshUpdateLink()
{
    if (!m_updateLink)
        return;
    bool newer = false;
    CSettingsStorage *settings = settingsStorage();
    if (settings && settings->updateCheckerEnabled()) {
        const QVersionNumber reported = versionOf(settings->updateCheckerShowedVersion());
        const QVersionNumber running = versionOf(QCoreApplication::applicationVersion());
        // Both versions must be readable, or the link stays hidden. Running 1.9.3 with 1.10
        // reported shows it; running 1.10.0 with 1.10 reported does not.
        newer = !reported.isNull() && !running.isNull() && running < reported;
    }
    if (newer)
        setUpdateLinkText();
    m_updateLink->setVisible(newer);
}

void Titlebar::setUpdateLinkText()
{
    Cpalette *palette = Cpalette::current();
    if (!m_updateLink || !palette)
        return;
    // The href is only a placeholder: a click makes the label emit linkActivated, and
    // openDownloadPage ignores that argument and takes the address from the shell.
    m_updateLink->setText(QStringLiteral("&nbsp;&nbsp;<a href='link' style='color: %1; text-decoration: "
                                         "underline;'>%2</a>&nbsp;")
                              .arg(palette->color(17).name(), QStringLiteral("Доступно обновление")));
}

void Titlebar::updateWindowTitle()
{
    if (m_mainWindow)
        m_mainWindow->setTitle(QStringLiteral("Kelvaron Видео Редактор ") + QCoreApplication::applicationVersion());
}

void Titlebar::openDownloadPage()
{
    if (IShellActions *shell = IShellActions::instance())
        CSystemTools::instance().openUrl(shell->downloadUrl());
}

CWidgetText *Titlebar::updateLink() const
{
    return m_updateLink;
}

DocTitleLineEdit *Titlebar::titleEdit() const
{
    return m_titleEdit;
}

CButton *Titlebar::settingsButton() const
{
    return m_settingsButton;
}

CButton *Titlebar::aboutButton() const
{
    return m_aboutButton;
}

CButton *Titlebar::crashButton() const
{
    return m_crashButton;
}

void Titlebar::onDocumentChanged(Document *document)
{
    // A null document is passed on too, so the title edit lets go of the former one; no title
    // signal is connected then.
    if (m_titleEdit)
        m_titleEdit->setDocument(document);
    updateWindowTitle();
    if (document)
        addConnection(connect(document, &Document::titleChanged, this, &Titlebar::updateWindowTitle));
}
