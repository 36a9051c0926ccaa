#pragma once

#include "document/clipproperties.h"
#include "foundation/enums.h"

#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

class CButton;
class ResizerOverlay;

// The crop area of the crop page: the current source frame of the selected clip, fitted into the
// widget, with a selection the user moves and resizes over it. The selection is reported relative to
// the whole unrotated, unflipped source picture (0..1 both ways) while the user sees it on the turned
// and mirrored picture. It owns the "keep the project's proportions" check box, which the panel places
// in its own layout, and flashes it when a resize is held by it. The picture comes from the main
// window's player core (IPreviewPlayer), which renders the focused clip beside its frames.
// GUI thread only.
class CropEditor : public QWidget
{
    Q_OBJECT

public:
    static constexpr int OverlayStyle = 1071;
    static constexpr int CheckStyle = 15;
    static constexpr int Margin = 12;

    // What the panel hands over of the selected clip and the document.
    struct Source
    {
        QString uuid;
        QString filePath;
        QSize imageSize;
        int rotation = 0; // degrees, stored with the source media
        qint64 mediaTime = 0;
        int clipType = Enums::UndefinedClip;
        QRectF cropRect; // relative; empty when none
        ClipProperties::RotateFlipStruct rotateFlip;
        double aspectRatio = 16.0 / 9.0;
    };

    explicit CropEditor(QWidget *parent = nullptr);
    ~CropEditor() override;

    void setSource(const Source &source);
    // An empty rectangle means the whole picture.
    void setCropRect(const QRectF &rect);
    QRectF cropRect() const;

    CButton *keepProportionsButton() const;
    ResizerOverlay *overlay() const;
    // The picture area in widget coordinates; null without an image size.
    QRectF workingRect() const;
    // Whether the user unticked the check box for this clip.
    bool userOverride() const;

    // The two mappings between the overlay's screen rectangles and the relative selection.
    QRectF screenToRelative(const QRectF &screen) const;
    QRectF relativeToScreen(const QRectF &relative) const;
    // Width over height of the selection as the user sees it, in source pixels.
    double selectionAspect() const;

    void retranslate();

signals:
    void changeStarted();
    void changeFinished();
    void cropRectChanged(QRectF value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Private;
    void onKeepProportionsToggled(bool checked);
    void layoutPicture();
    bool keepsProportions() const;
    int totalRotation() const;

    Private *d;
};
