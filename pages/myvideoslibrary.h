#pragma once

#include "document/idocumentdependent.h"
#include "pages/projectdayclock.h"
#include "widgets/pagewithtoolbar.h"

#include <QList>
#include <QRect>

class ClipsScrollArea;
class CButton;
class Document;
class CWindowMenu;
class MyVideosClipWidget;
class MyVideosGroupWidget;

// The projects page ("Мои проекты"): every project the storage lists as a tile, grouped by the local
// day of its last change, newest day first. From here the user makes a new project, imports a
// project package, and opens, duplicates, exports, deletes or renames projects. The page changes
// nothing itself: it asks the storage (IStorageHost), the application (IDocumentHost) and the shell
// (IProjectsShell), and follows the storage's signals; tiles and groups are never rebuilt wholesale.
// A copy is made on the storage's worker: the page goes on meanwhile, offers neither a second copy
// nor the removal of that project, and selects the copy when it arrives.
// It emits finished() once a project was opened or made. GUI thread only.
class MyVideosLibrary : public PageWithToolbar, public IDocumentDependent
{
    Q_OBJECT

public:
    explicit MyVideosLibrary(QWidget *parent = nullptr, const ProjectDayClock &clock = ProjectDayClock());
    ~MyVideosLibrary() override;

    void retranslate() override;
    void updateStyle();

    ClipsScrollArea *scrollArea() const;
    CButton *newProjectButton() const;
    CButton *importButton() const;
    // The day groups from top to bottom.
    QList<MyVideosGroupWidget *> groups() const;
    // The tile of a project, or null.
    MyVideosClipWidget *tileOf(Document *document) const;
    MyVideosClipWidget *selectedTile() const;

    void addDocuments(const QList<Document *> &documents);
    void addDocument(Document *document);
    void removeDocument(Document *document);
    void selectDocument(Document *document);

    void newProject();
    void importProject();
    void openProject(MyVideosClipWidget *tile);
    void deleteProject(MyVideosClipWidget *tile);
    void duplicateProject(MyVideosClipWidget *tile);
    void exportProject(MyVideosClipWidget *tile);
    // The folder an imported project's media go to inside the chosen one: the chosen one itself while
    // it is empty, else a folder named after the package ("Film", else "Film_1", "Film_2", ...; an
    // empty one is used again). Empty when none could be made (the user was told); created tells
    // whether the folder was made here.
    static QString importTargetFolder(const QString &chosenFolder, const QString &packagePath, bool *created = nullptr);
    // The menu of a tile: beside the rectangle (tile coordinates) or, for an empty one, at the cursor.
    void showContextMenu(MyVideosClipWidget *tile, const QRect &triggerRect);
    static void readOnMenu(CWindowMenu *menu);

protected:
    void onDocumentChanged(Document *document) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void onModifiedTimeChanged();

    class Private;
    Private *d;
};
