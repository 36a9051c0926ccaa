#pragma once

#include "widgets/abstractclipwidget.h"

#include <QDateTime>
#include <QRect>

#include <memory>

class CButton;
class DocTitleLineEdit;
class Document;
class QTimer;
class ThumbGenerator;

// The tile of one project on the projects page: its picture (frames of the project while the pointer
// rests on it), the first title text over the top edge, the length, the aspect ratio and exported
// size, the editable title and a menu button in the bottom bar, and a folder button while an
// exported video is known. The tile only keeps a guarded pointer to its project: once the project is
// gone it paints nothing and ignores its timers. GUI thread only.
class MyVideosClipWidget : public AbstractClipWidget
{
    Q_OBJECT

public:
    MyVideosClipWidget(Document *document, QWidget *parent = nullptr);
    ~MyVideosClipWidget() override;

    // Null once the project is gone.
    Document *document() const;
    QDateTime modifiedTime() const;
    // Focus into the title field.
    void startRename();

    DocTitleLineEdit *titleEdit() const;
    CButton *menuButton() const;
    // Null while no exported video is known.
    CButton *folderButton() const;
    // Whether frames of the project are being shown.
    bool isAnimating() const;
    // The title shown over the picture: one line of plain text.
    static QString overlayTitle(const QString &title);
    // The info line: the aspect ratio, and the stored size when an exported video is known.
    QString infoText() const;

    // Where every tile takes its animation frames from; null returns to the engine's generator.
    static void setThumbGenerator(ThumbGenerator *generator);

    void updateStyle() override;
    void retranslate() override;

signals:
    // An empty rectangle asks for the menu at the cursor; otherwise it is the rectangle (in the
    // tile's coordinates) the menu opens beside.
    void contextMenuRequested(QRect triggerRect);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Private;
    std::unique_ptr<Private> d;
};
