#include "widgets/undohandler.h"

#include "document/document.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettext.h"
#include "widgets/imainwindowstate.h"
#include "widgets/popupoverlay.h"
#include "widgets/uisnapshot.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QUndoStack>

namespace {

constexpr int kRefreshDelayMs = 100;

// The pages whose edits the user may step back through; the others (projects, trim, the popups'
// pages) keep the buttons off.
bool pageAllowsUndo(UiEnums::Page page)
{
    switch (page) {
    case UiEnums::MediaLibrary:
    case UiEnums::Prop_General:
    case UiEnums::Prop_Audio:
    case UiEnums::Prop_Crop:
    case UiEnums::Prop_Text:
    case UiEnums::Prop_Filters:
        return true;
    default:
        return false;
    }
}

// Whether a command's snapshot is brought back in a state. A new scene is not selected again after its
// redo, a deleted one not before its undo (it does not exist at that moment); an aspect change never
// moves the interface.
bool appliesIn(Enums::CommandType command, Enums::CommandState state)
{
    switch (command) {
    case Enums::DocAspect:
        return false;
    case Enums::CreateClip:
        return state != Enums::AfterRedo;
    case Enums::DeleteClip:
        return state != Enums::AfterUndo;
    default:
        return true;
    }
}

QString stepToolTip(const QString &format, const QString &step)
{
    return step.isEmpty() ? QString() : format.arg(step);
}

} // namespace

// The event filter of the buttons and the key widget, and the receiver of the document's signals.
class UndoHandler::Private : public QObject
{
public:
    Private(UndoHandler *owner, IMainWindowState *mainWindow)
        : QObject(owner)
        , owner(owner)
        , mainWindow(mainWindow)
    {
        refreshTimer = new QTimer(this);
        refreshTimer->setSingleShot(true);
        refreshTimer->setInterval(kRefreshDelayMs);
        refreshTimer->setTimerType(Qt::CoarseTimer);
        connect(refreshTimer, &QTimer::timeout, this, [this] { refreshNow(); });
    }

    bool eventFilter(QObject *watched, QEvent *event) override;

    void scheduleRefresh();
    // An edit on another thread owns the stack now: ask again after the refresh period.
    bool stackBusy();
    void refreshNow();
    void runPendingRefresh();
    QString undoToolTip() const;
    QString redoToolTip() const;
    void updateUndoToolTip();
    void updateRedoToolTip();
    void refreshToolTips();
    void updateEnabled();
    void performUndo();
    void performRedo();
    bool handleButtonEvent(CButton *button, QEvent *event);
    bool handleKey(QKeyEvent *event);
    UiSnapshot takeSnapshot(Enums::CommandType command) const;
    void onSaveUiSnapshotRequest(QVariant &snapshot, Enums::CommandType command);
    void onApplyUiSnapshot(const QVariant &snapshot, Enums::CommandType command, Enums::CommandState state);
    void rebindButton(QPointer<CButton> &stored, QMetaObject::Connection &clicked, CButton *button,
                      void (Private::*perform)());

    UndoHandler *owner = nullptr;
    IMainWindowState *mainWindow = nullptr;
    QPointer<QUndoStack> undoStack;
    QPointer<CButton> undoButton;
    QPointer<CButton> redoButton;
    QPointer<CWidgetText> hintLabel;
    QPointer<PopupOverlay> popupOverlay;
    QPointer<QWidget> keyWidget;
    bool fullscreen = false;
    // Stands in for a bare timer id: inactive when no refresh is pending.
    QTimer *refreshTimer = nullptr;
    QMetaObject::Connection undoClicked;
    QMetaObject::Connection redoClicked;
    std::function<bool()> editInProgress;
};

void UndoHandler::Private::scheduleRefresh()
{
    // Later changes of the burst start nothing: the refresh comes 100 ms after the first.
    if (!refreshTimer->isActive())
        refreshTimer->start();
}

bool UndoHandler::Private::stackBusy()
{
    if (!editInProgress || !editInProgress())
        return false;
    if (!refreshTimer->isActive())
        refreshTimer->start();
    return true;
}

void UndoHandler::Private::refreshNow()
{
    if (stackBusy())
        return;
    refreshTimer->stop();
    refreshToolTips();
    updateEnabled();
}

void UndoHandler::Private::runPendingRefresh()
{
    if (refreshTimer->isActive())
        refreshNow();
}

QString UndoHandler::Private::undoToolTip() const
{
    return stepToolTip(QStringLiteral("Отменить: %1"), undoStack ? undoStack->undoText() : QString());
}

QString UndoHandler::Private::redoToolTip() const
{
    return stepToolTip(QStringLiteral("Повторить: %1"), undoStack ? undoStack->redoText() : QString());
}

void UndoHandler::Private::updateUndoToolTip()
{
    if (undoButton && !stackBusy())
        undoButton->setToolTip(undoToolTip());
}

void UndoHandler::Private::updateRedoToolTip()
{
    if (redoButton && !stackBusy())
        redoButton->setToolTip(redoToolTip());
}

// A hint label that shows a button's tooltip (the pointer rests on it) takes the new one too.
void UndoHandler::Private::refreshToolTips()
{
    const auto showsToolTipOf = [this](const CButton *button) {
        return hintLabel && button && !hintLabel->text().isEmpty() && hintLabel->text() == button->toolTip();
    };
    const bool hintShowsUndo = showsToolTipOf(undoButton);
    updateUndoToolTip();
    if (hintShowsUndo)
        hintLabel->setText(undoButton->toolTip());
    const bool hintShowsRedo = showsToolTipOf(redoButton);
    updateRedoToolTip();
    if (hintShowsRedo)
        hintLabel->setText(redoButton->toolTip());
}

void UndoHandler::Private::updateEnabled()
{
    if (!undoButton || !redoButton)
        return;
    if (!undoStack) {
        undoButton->setEnabled(false);
        redoButton->setEnabled(false);
        return;
    }
    if (stackBusy())
        return;
    const bool allowed = mainWindow && pageAllowsUndo(mainWindow->currentPage()) && !fullscreen;
    undoButton->setEnabled(allowed && undoStack->canUndo());
    redoButton->setEnabled(allowed && undoStack->canRedo());
}

void UndoHandler::Private::performUndo()
{
    if (stackBusy())
        return;
    runPendingRefresh();
    if (undoStack)
        undoStack->undo();
}

void UndoHandler::Private::performRedo()
{
    if (stackBusy())
        return;
    runPendingRefresh();
    if (undoStack)
        undoStack->redo();
}

bool UndoHandler::Private::eventFilter(QObject *watched, QEvent *event)
{
    if (watched && (watched == undoButton || watched == redoButton))
        return handleButtonEvent(static_cast<CButton *>(watched), event);
    if (watched && watched == keyWidget && event->type() == QEvent::KeyPress &&
        QGuiApplication::mouseButtons() == Qt::NoButton)
        return handleKey(static_cast<QKeyEvent *>(event));
    return false;
}

// The hint label stands in for the floating tooltip.
bool UndoHandler::Private::handleButtonEvent(CButton *button, QEvent *event)
{
    if (!hintLabel)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        hintLabel->setText(button->toolTip());
        return false;
    case QEvent::Leave:
        hintLabel->setText(QString());
        return false;
    case QEvent::ToolTip:
        event->accept();
        return true;
    default:
        return false;
    }
}

bool UndoHandler::Private::handleKey(QKeyEvent *event)
{
    const bool undo = event->matches(QKeySequence::Undo);
    const bool redo = !undo && event->matches(QKeySequence::Redo);
    CButton *button = undo ? undoButton.data() : redo ? redoButton.data() : nullptr;
    if (!button || !button->isEnabled())
        return false;
    // The step's text would be read from the stack the running edit fills: the key does nothing.
    if (stackBusy()) {
        event->accept();
        return true;
    }
    // Announced only when the user does not see the step already in the hint label.
    const QString toolTip = undo ? undoToolTip() : redoToolTip();
    if (hintLabel && popupOverlay && !toolTip.isEmpty() && hintLabel->text().isEmpty())
        popupOverlay->showMessage(toolTip);
    if (undo)
        performUndo();
    else
        performRedo();
    event->accept();
    return true;
}

UiSnapshot UndoHandler::Private::takeSnapshot(Enums::CommandType command) const
{
    UiSnapshot snapshot;
    snapshot.command = command;
    if (mainWindow) {
        snapshot.page = mainWindow->currentPage();
        snapshot.currentClip = mainWindow->currentClip();
    }
    return snapshot;
}

void UndoHandler::Private::onSaveUiSnapshotRequest(QVariant &snapshot, Enums::CommandType command)
{
    snapshot = QVariant::fromValue(takeSnapshot(command));
}

void UndoHandler::Private::onApplyUiSnapshot(const QVariant &snapshot, Enums::CommandType command,
                                             Enums::CommandState state)
{
    if (snapshot.userType() != qMetaTypeId<UiSnapshot>())
        return;
    if (!appliesIn(command, state) || !mainWindow)
        return;
    const UiSnapshot stored = snapshot.value<UiSnapshot>();
    if (takeSnapshot(command).showsSameUi(stored))
        return;
    // The trim page is left with its own finish button; a step back returns to the library instead.
    const UiEnums::Page page = stored.page == UiEnums::Prop_Trim ? UiEnums::MediaLibrary : stored.page;
    mainWindow->applyUiSnapshot(stored.currentClip, page);
}

void UndoHandler::Private::rebindButton(QPointer<CButton> &stored, QMetaObject::Connection &clicked, CButton *button,
                                        void (Private::*perform)())
{
    if (stored == button)
        return;
    if (stored) {
        stored->removeEventFilter(this);
        stored->setToolTip(QString());
    }
    disconnect(clicked);
    stored = button;
    if (!button)
        return;
    button->installEventFilter(this);
    clicked = connect(button, &CButton::clicked, this, perform);
}

UndoHandler::UndoHandler(QObject *parent, IMainWindowState *mainWindow)
    : QObject(parent)
    , IDocumentDependent(this, 0)
    , d(new Private(this, mainWindow))
{
    UiSnapshot::registerMetaType();
    if (mainWindow)
        mainWindow->connectCurrentPageChanged(d, [this](UiEnums::Page) { d->updateEnabled(); });
}

// The private part is a child object and goes with the handler.
UndoHandler::~UndoHandler() = default;

void UndoHandler::bindWidgets(CButton *undoButton, CButton *redoButton, CWidgetText *hintLabel,
                              PopupOverlay *popupOverlay, QWidget *keyWidget)
{
    d->rebindButton(d->undoButton, d->undoClicked, undoButton, &Private::performUndo);
    d->rebindButton(d->redoButton, d->redoClicked, redoButton, &Private::performRedo);
    if (d->hintLabel != hintLabel) {
        if (d->hintLabel)
            d->hintLabel->setText(QString());
        d->hintLabel = hintLabel;
    }
    d->popupOverlay = popupOverlay;
    if (d->keyWidget != keyWidget) {
        if (d->keyWidget)
            d->keyWidget->removeEventFilter(d);
        d->keyWidget = keyWidget;
        if (keyWidget)
            keyWidget->installEventFilter(d);
    }
    d->refreshNow();
}

void UndoHandler::retranslate()
{
    d->updateUndoToolTip();
    d->updateRedoToolTip();
}

void UndoHandler::setFullscreen(bool fullscreen)
{
    d->fullscreen = fullscreen;
    d->updateEnabled();
}

void UndoHandler::setEditInProgress(std::function<bool()> inProgress)
{
    d->editInProgress = std::move(inProgress);
}

QTimer *UndoHandler::refreshTimer() const
{
    return d->refreshTimer;
}

void UndoHandler::onDocumentChanged(Document *document)
{
    d->undoStack = document ? document->undoStack() : nullptr;
    if (document) {
        addConnection(connect(document->undoStack(), &QUndoStack::indexChanged, d, [this] { d->scheduleRefresh(); }));
        // Direct: the slot fills the variant the command passes by reference.
        addConnection(connect(
            document, &Document::saveUiSnapshotRequest, d,
            [this](QVariant &snapshot, Enums::CommandType command, Enums::CommandState) {
                d->onSaveUiSnapshotRequest(snapshot, command);
            },
            Qt::DirectConnection));
        addConnection(connect(document, &Document::applyUiSnapshot, d,
                              [this](const QVariant &snapshot, Enums::CommandType command, Enums::CommandState state) {
                                  d->onApplyUiSnapshot(snapshot, command, state);
                              }));
    }
    d->refreshNow();
}
