#pragma once

#include "document/idocumentdependent.h"
#include "uilib/style/cdrawable.h"

#include <QObject>
#include <QPointer>

class CButton;
class CWidgetText;
class CWindow;
class DocTitleLineEdit;

// The editor's own controls in the main window's title bar: a back button on the left; an
// update-available link, the current project's editable title and, where a "crashme.txt" marker
// lies in the folder the program was started from (a developer's machine), a "Crash me!" button in
// the middle; a settings and an about
// button just before the window's buttons. It styles the bar, keeps the window title and opens the
// download page and the dialogs through the shell (IShellActions). It is not a widget: it owns only
// the widgets it puts into the bar. GUI thread only.
class Titlebar : public QObject, public CDrawable, public IDocumentDependent
{
    Q_OBJECT

public:
    explicit Titlebar(CWindow *mainWindow);
    ~Titlebar() override;

    CButton *backButton() const;
    // The back button stands where the window's icon stands: one or the other shows.
    void setBackButtonVisible(bool visible);
    void retranslate();
    void applyStyle() override;

    // Shows the link when update checks are on and the version they reported is newer than ours.
    void refreshUpdateLink();
    void updateWindowTitle();

    CWidgetText *updateLink() const;
    DocTitleLineEdit *titleEdit() const;
    CButton *settingsButton() const;
    CButton *aboutButton() const;
    // Null unless the marker file was there when the bar was built.
    CButton *crashButton() const;

    // The marker file whose presence adds the "Crash me!" button: in the working folder.
    static QString crashMarkerPath();

protected:
    void onDocumentChanged(Document *document) override;

private:
    void build();
    void connectControls();
    void setUpdateLinkText();
    void openDownloadPage();

    QPointer<CWindow> m_mainWindow;
    QPointer<CButton> m_backButton;
    QPointer<CWidgetText> m_updateLink;
    QPointer<DocTitleLineEdit> m_titleEdit;
    QPointer<CButton> m_settingsButton;
    QPointer<CButton> m_aboutButton;
    QPointer<CButton> m_crashButton;
};
