#pragma once

#include "document/docclip.h"
#include "document/idocclipdependent.h"
#include "document/uienums.h"
#include "foundation/time.h"
#include "uilib/windows/cwindow.h"
#include "widgets/imainwindowstate.h"

#include <memory>

class CButton;
class Player;

// The editor's one window: the title bar, a stack of pages on the left (media library, projects,
// clip properties), the preview player with its toolbar on the right and the storyboard timeline
// with the scene toolbar along the bottom. It switches between the pages, follows the current
// document and the current scene, routes every clip-property request of the panels, the player and
// the toolbar popups to the timeline, takes files dragged in from the desktop into the library and
// answers the player's and the undo handler's keys. Built in stages, letting the splash paint between
// them. GUI thread only.
class MainWindow : public CWindow, public IDocClipDependent, public IMainWindowState
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // IMainWindowState
    UiEnums::Page currentPage() const override;
    DocClipPtr currentClip() const override { return IDocClipDependent::currentClip(); }
    void applyUiSnapshot(const DocClipPtr &clip, UiEnums::Page page) override;
    QMetaObject::Connection connectCurrentPageChanged(QObject *receiver,
                                                      std::function<void(UiEnums::Page)> slot) override;

    void setPage(UiEnums::Page page);
    void backToLibrary();

    // The preview player the shell drives. Tests and tools find the window's other parts by their
    // object names ("exportButton", "timeline", "stack" ...: the names of Private's members).
    Player *player() const;
    // The files a drag in progress offers.
    QStringList pendingFiles() const;

    // The invalid Time uses the player's position.
    void updateSplitButton(const Time &position);

    void retranslateUi() override;
    void placeDefault() override;

signals:
    void closed();
    void currentPageChanged(UiEnums::Page page);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    void onDocumentChanged(Document *document) override;
    void onGraphicalDurationChanged(Time duration) override;
    void onTotalDurationChanged(Time duration) override;
    void onAspectRatioChanged(double aspectRatio) override;
    void onCurrentClipChanged(DocClipPtr clip) override;
    void onCurrentClipPropertyChanged(const QString &key, const QVariant &value) override;

private:
    class Private;

    // The pages the current scene allows, as flags.
    int allowedPages() const;
    void updateClipButtons();
    void updateClearButton();
    void updatePlayerTitle();
    void clearTimeline();
    void addDroppedFiles();
    void buildGrid();
    void buildPlayerPage();
    void buildTimeline();
    void buildPages();
    void buildPlayerToolbar();
    void buildSceneToolbar();
    void connectParts();
    void connectPlayer();
    void connectSceneToolbar();
    void fitMyVideosButton();
    void splitCurrentClip();
    void setStackShown(bool show, QWidget *widget);
    void updateGridStretch();
    void preparePage(UiEnums::Page page);
    QWidget *stackWidgetOf(UiEnums::Page page) const;
    // The property page toggles by page: Prop_General, Prop_Audio, Prop_Trim, Prop_Crop, Prop_Text,
    // Prop_Filters; null for the others.
    CButton *pageButton(UiEnums::Page page) const;
    bool dragEvent(QEvent *event);
    void showBlockedShade(bool blocked);
    void nameParts();

    std::unique_ptr<Private> d;
};
