#pragma once

#include "document/docclip.h"
#include "document/uienums.h"
#include "foundation/time.h"
#include "widgets/abstractclipwidget.h"

#include <QPointer>
#include <QVariant>

#include <memory>

class Document;

// One clip on the storyboard: a picture tile of fixed width (video, photo, colour) that fills its
// row's height, or a thin strip for an audio clip whose width the row gives. The tile shows the clip,
// carries the small buttons of its properties (crop, motion, filter, duration) and the transition
// button of its right edge, offers a context menu and the Delete key, and, on audio strips, a handle
// that drags the clip along its track and a popup with a full-width copy of a strip too narrow for its
// labels. It never edits the document: changes leave as changeClipPropertyRequest or
// showPropertyPageRequest, selection and deletion as the base's clicked and closeClicked.
//
// The parent is the track row; the transition parent holds the transition buttons between the tiles
// (null for the popup's copy of a strip). GUI thread only.
class SimpleTimelineClipWidget : public AbstractClipWidget
{
    Q_OBJECT

public:
    // The library item of the gap before an audio clip: its strip is disabled and hatched.
    static const QString SilenceItemUuid;

    // A picture tile made WithoutParts is hidden, keeping its place in its row, and has no buttons
    // until setPartsShown: the storyboard shows only the tiles in and near its view, with their child
    // widgets, so that thousands of scenes do not weigh on every paint and scroll step.
    enum Parts { WithParts, WithoutParts };

    SimpleTimelineClipWidget(Document *document, const DocClipPtr &clip, QWidget *parent = nullptr,
                             QWidget *transitionParent = nullptr, Parts parts = WithParts);
    ~SimpleTimelineClipWidget() override;

    DocClipPtr clip() const;
    QString clipUuid() const;
    QString libUuid() const;
    Time clipPos() const;
    Time clipDuration() const;
    Time clipEnd() const;
    // The clip's Speed when it is a number, else 1.
    double speed() const;
    // A looping audio clip spans the whole project.
    Time visibleStart() const;
    Time visibleEnd() const;
    bool isLoop() const;

    void onClipPropertyChanged(const QString &name, const QVariant &value);
    void onDocumentDurationChanged();
    void setButtonsFade(double progress);
    void setTransitionButtonShown(bool shown);
    void raiseTransitionButton();
    // Shows the picture tile with its buttons made (crop, motion, filter, duration, close, transition
    // and its preview), or hides it, keeping its place, and lets them go; what they show is read from
    // the clip when they are made again.
    void setPartsShown(bool shown);
    bool arePartsShown() const;
    // A button of the tile is checked (its popup is open) or the transition preview shows: the
    // tile must keep its buttons.
    bool isPartOpen() const;

    int selectionHandles() const override;
    QRect closeButtonRect() const override;
    bool movesByDrag() const override;
    void updateStyle() override;
    void retranslate() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // What the tooltip says at a point of the tile; empty for none.
    QString toolTipText(const QPoint &pos) const;
    // The title, after the missing-file text when the file is gone.
    QString titleText() const;
    // The size a copy of the tile needs to show everything: an audio strip's handle, loop mark,
    // title and duration in one row.
    QSize audioContentWidth() const;

    // The parts a user reaches, for the timeline widget and tests: null when the tile has none.
    QWidget *cropButton() const;
    QWidget *motionButton() const;
    QWidget *filterButton() const;
    QWidget *durationButton() const;
    QWidget *transitionButton() const;
    QWidget *moveHandle() const;
    QWidget *audioPopup() const;
    // Where the duration label is, and whether an audio strip has room for it (after a paint).
    QRect durationLabelRect() const;
    bool durationLabelFits() const;
    // What the thumbnail cache answered at the last paint (ThumbCache::ThumbState).
    int thumbnailState() const;
    // Where a click opens the text page; empty when the tile shows no editable text.
    QRect editTextRect() const;
    // The menu the context-menu request opened last, while it is open.
    QWidget *contextMenu() const;
    // The timer that keeps the audio popup from opening again right after a key closed it.
    QTimer *audioPopupReopenTimer() const;
    // The timer that checks the pointer's place while the audio popup is open.
    QTimer *audioPopupHoverPollTimer() const;

    void updateMoveHandle();
    void showAudioPopup();
    void checkAudioPopupHover();
    void closeAudioPopup();

signals:
    void changeClipPropertyRequest(const QString &clipUuid, const QString &property, const QVariant &value);
    void showPropertyPageRequest(DocClipPtr clip, UiEnums::Page page);
    void transitionPreviewClicked();
    void thumbGeneratingDone();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class Private;
    friend class AudioMoveHandle;

    void buildPictureTile();
    void buildPictureParts();
    void retranslateParts();
    void buildAudioTile();
    void updateCropButton();
    void onCropPresetClicked(int preset);
    void setTextClips(const QStringList &uuids);
    void setMotionEffects(const QStringList &uuids);
    void setVideoEffects(const QStringList &uuids);
    void updateTransitionButton();
    void layoutPropertyButtons();
    void openContextMenu();
    void requestPage(UiEnums::Page page);
    void checkOnButtonToggle(bool checked);
    void dropDurationLabel();

    // Painting (simpletimelineclipwidgetpaint.cpp).
    void paintBackground(QPainter &painter);
    void paintContent(QPainter &painter);
    void paintThumbnail(QPainter &painter);
    void paintAudioGrid(QPainter &painter);
    void paintColorSwatch(QPainter &painter);
    QRect paintBadges(QPainter &painter);
    void paintReverseBadge(QPainter &painter, const QRect &speedRect);
    void paintAudioTitle(QPainter &painter, QRect textRect);
    void paintTextLine(QPainter &painter);
    bool updateDurationLabel(bool *changed = nullptr);

    std::unique_ptr<Private> d;
};
