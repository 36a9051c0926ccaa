#pragma once

#include "document/idocumentdependent.h"

#include <QObject>

#include <functional>

class CButton;
class CWidgetText;
class IMainWindowState;
class PopupOverlay;
class QTimer;
class QWidget;

// Ties the current document's undo stack to the main window's undo and redo buttons: it enables them
// where undo is allowed, writes the next step into their tooltips (shown in a hint label instead of a
// floating tooltip), undoes and redoes from the buttons and the standard keys, and announces a
// keyboard undo or redo in a message overlay. It also answers the document's commands, which ask for
// a snapshot of the interface (page and selected clip) before and after each change and have it
// brought back around every later undo and redo, so the page and the selection follow the steps.
// A burst of stack changes (a macro of several commands) refreshes the buttons once, 100 ms after
// the first. GUI thread only.
class UndoHandler : public QObject, public IDocumentDependent
{
    Q_OBJECT

public:
    // The main window is asked for its page and clip and gets snapshots back; it is not owned and
    // must outlive the handler (normally it is also the parent).
    UndoHandler(QObject *parent, IMainWindowState *mainWindow);
    ~UndoHandler() override;

    // Any of them may be null; each one that differs from the bound one replaces it. Ends with a
    // refresh.
    void bindWidgets(CButton *undoButton, CButton *redoButton, CWidgetText *hintLabel, PopupOverlay *popupOverlay,
                     QWidget *keyWidget);
    void retranslate();
    // Both buttons are off while the player shows full screen.
    void setFullscreen(bool fullscreen);

    // Tells whether an edit that spans several calls is running (placing library items on a worker
    // while the GUI thread turns events). While it is, the handler does not read the undo stack: a
    // refresh waits, looking again each refresh period, until the edit has ended. Any thread may
    // change what the function answers; the handler asks it on the GUI thread.
    void setEditInProgress(std::function<bool()> inProgress);

    // The single-shot timer that gathers a burst of stack changes into one refresh (tests fire it).
    QTimer *refreshTimer() const;

protected:
    void onDocumentChanged(Document *document) override;

private:
    class Private;
    Private *d = nullptr;
};
