#include "uilib/windows/cdialog.h"

#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cpanel.h"
#include "uilib/windows/windowattributes.h"

#include <private/qguiapplication_p.h>

#include <QApplication>
#include <QBoxLayout>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMap>
#include <QPointer>
#include <QTimer>

namespace {

const char *const kButtonIndexProperty = "TAVPROP_ButtonIndex";

} // namespace

class CDialog::Private
{
public:
    QPointer<QEventLoop> loop;
    int defaultIndex = 0;
    int result = 0;
    QMap<int, QPointer<QWidget>> buttons;
    CPanel *contentPanel = nullptr;
    CPanel *buttonPanel = nullptr;
    QMetaObject::Connection deferredShow;
    QPointer<QWidget> pendingParent;
};

CDialog::CDialog(int styleType, int options, QWidget *parent, int shadowType, bool skipStyle)
    : CWindow(styleType, options | TitleBar | Movable | OwnedDialog, parent, shadowType, true)
    , p(new Private)
{
    setWindowModality(Qt::WindowModal);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &CDialog::comeBackOverBlockedWindow);
    buildTree();
    if (!skipStyle)
        CWindow::applyStyle();
}

CDialog::CDialog(QWidget *parent, int shadowType, bool skipStyle)
    : CDialog(1, TitleBar, parent, shadowType, skipStyle)
{
}

CDialog::CDialog(int options, QWidget *parent, int shadowType, bool skipStyle)
    : CDialog(1, options, parent, shadowType, skipStyle)
{
}

CDialog::~CDialog()
{
    if (p->loop)
        p->loop->exit(0);
    dropPendingShow();
    delete p;
}

void CDialog::buildTree()
{
    auto *column = new QVBoxLayout(contentWidget());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    p->contentPanel = new CPanel(contentWidget());
    p->buttonPanel = new CPanel(contentWidget());
    p->buttonPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    column->addWidget(p->contentPanel);
    column->addWidget(p->buttonPanel);
    auto *row = qobject_cast<QHBoxLayout *>(p->buttonPanel->layout());
    if (!row)
        row = new QHBoxLayout(p->buttonPanel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
}

QWidget *CDialog::addButton(int index, QWidget *button, bool isDefault, bool insertFirst)
{
    QBoxLayout *row = buttonLayout();
    if (!row || !button)
        return nullptr;
    button->setProperty(kButtonIndexProperty, index);
    if (insertFirst)
        row->insertWidget(0, button);
    else
        row->addWidget(button);
    p->buttons.insert(index, button);
    if (isDefault && p->defaultIndex == 0)
        p->defaultIndex = index;
    if (auto *clickable = qobject_cast<CButton *>(button)) {
        // The index is read when the click arrives, so a caller may renumber the button meanwhile.
        connect(clickable, &CButton::clicked, this,
                [this, clickable] { done(clickable->property(kButtonIndexProperty).toInt()); });
    }
    return button;
}

QWidget *CDialog::button(int index) const
{
    return p->buttons.value(index);
}

QWidget *CDialog::defaultButton() const
{
    return p->defaultIndex ? p->buttons.value(p->defaultIndex) : nullptr;
}

QWidget *CDialog::contentPanel() const
{
    return p->contentPanel;
}

QWidget *CDialog::buttonPanel() const
{
    return p->buttonPanel;
}

QBoxLayout *CDialog::buttonLayout() const
{
    return p->buttonPanel ? qobject_cast<QBoxLayout *>(p->buttonPanel->layout()) : nullptr;
}

bool CDialog::isShowPending() const
{
    return bool(p->deferredShow);
}

int CDialog::exec(ShowStrategy strategy)
{
    if (p->loop)
        return 0;
    const bool deleteOnClose = testAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_DeleteOnClose, false);
    p->result = 0;
    showDialog(strategy);

    QPointer<CDialog> guard(this);
    QEventLoop loop;
    p->loop = &loop;
    loop.exec(QEventLoop::DialogExec);
    if (!guard)
        return 0;
    p->loop = nullptr;
    const int result = p->result;
    if (deleteOnClose)
        delete this;
    return result;
}

void CDialog::showDialog(ShowStrategy strategy)
{
    dropPendingShow();
    QWidget *parent = parentWidget() ? parentWidget()->window() : nullptr;
    auto *parentWindow = dynamic_cast<CWindow *>(parent);
    if (parentWindow && (parentWindow->isHidden() || parentWindow->isMinimized())) {
        if (parentWindow->isMinimized())
            QApplication::alert(parentWindow, 0);
        p->deferredShow = connect(parentWindow, &CWidgetBase::showed, this, [this] { showDeferred(); });
        // Restoring a minimised window sends no show event on every platform: its state change
        // counts as being shown again.
        p->pendingParent = parentWindow;
        parentWindow->installEventFilter(this);
        return;
    }
    showWithStrategy(strategy);
}

void CDialog::done(int result)
{
    p->result = result;
    close();
}

void CDialog::dropPendingShow()
{
    if (p->deferredShow) {
        disconnect(p->deferredShow);
        p->deferredShow = QMetaObject::Connection();
    }
    if (p->pendingParent) {
        p->pendingParent->removeEventFilter(this);
        p->pendingParent = nullptr;
    }
}

void CDialog::showDeferred()
{
    dropPendingShow();
    showWithStrategy(CenteredOnParent);
}

bool CDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == p->pendingParent && event->type() == QEvent::WindowStateChange) {
        QWidget *parent = p->pendingParent;
        if (parent->isVisible() && !parent->isMinimized()) {
            // Shown from inside the parent's own event: the parent finishes its state change first.
            QTimer::singleShot(0, this, [this] {
                if (isShowPending())
                    showDeferred();
            });
        }
    }
    return CWindow::eventFilter(watched, event);
}

void CDialog::comeBackOverBlockedWindow(QWindow *focused)
{
    QWindow *own = windowHandle();
    // Only the modal window that blocks the newly active one answers (the top one of a stack of them).
    if (!focused || !own || focused == own || !isVisible() || QGuiApplication::modalWindow() != own)
        return;
    QWindow *blocker = nullptr;
    if (!QGuiApplicationPrivate::instance()->isWindowBlocked(focused, &blocker) || blocker != own)
        return;
    // The user (or the window manager) activated a window this dialog blocks: it takes no input, so
    // the dialog comes back over it with the keyboard, and Escape or a click reaches it again. Asked
    // on the next turn, after the window system has finished the activation it is answering.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && isModal())
            forceForeground(this);
    });
}

void CDialog::setVisible(bool visible)
{
    if (!visible)
        dropPendingShow();
    CWindow::setVisible(visible);
}

bool CDialog::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && p->defaultIndex != 0) {
            done(p->defaultIndex);
            event->accept();
            return true;
        }
        if (key->matches(QKeySequence::Cancel)) {
            done(0);
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::Hide:
        // A dialog being minimised keeps its run going; any other hide ends it.
        if (p->loop && !((options() & MinimizeButton) && (windowState() & Qt::WindowMinimized)))
            p->loop->exit(0);
        break;
    case QEvent::Close:
        dropPendingShow();
        break;
    default:
        break;
    }
    const bool result = CWindow::event(event);
    // Closing a dialog that still waits for its parent sends no hide, so its run ends here.
    if (event->type() == QEvent::Close && event->isAccepted() && p->loop && isHidden())
        p->loop->exit(0);
    return result;
}
