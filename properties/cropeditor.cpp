/*
 * Shows the clip's source frame fitted into the widget and translates between the overlay's
 * rectangle on screen and a crop relative to the unturned source. setSource copies the clip's
 * state, then sets the selection and lays out the picture; moves made in the overlay pass through
 * screenToRelative and leave as cropRectChanged. The live selection is held by the overlay, not by
 * this class. Painting asks the player core for a frame and keeps the last one it got. Once
 * userOverride is set, the check box no longer follows the selection until a source with another
 * uuid is taken over.
 */
#include "properties/cropeditor.h"

#include "document/croplogic.h"
#include "engine/playercore.h"
#include "properties/buttonflashanimation.h"
#include "properties/ipreviewplayer.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/resizeroverlay.h"

#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>

#include <cmath>

namespace {

const QRectF kWholePicture(0, 0, 1, 1);

bool sameAspect(double a, double b)
{
    // The tolerance is relative, one part in 10^12 of the smaller value, so it absorbs
    // floating-point noise but not a visible difference in shape.
    return std::abs(a - b) * 1000000000000.0 <= std::min(std::abs(a), std::abs(b));
}

// The rectangle the picture is drawn into: the working rectangle as whole pixels; at a fractional
// pixel ratio its edges are moved onto whole device pixels, so that the picture is not smeared over a
// half pixel at each side.
QRectF pictureRect(const QRectF &working, qreal ratio)
{
    const QRect aligned = working.toAlignedRect();
    if (std::abs(ratio - std::round(ratio)) < 1e-9)
        return aligned;
    // At a ratio of 1.5 an edge at 5 lies on device pixel 7.5; it is rounded to 8 and comes back
    // as 5.33.
    const auto snap = [ratio](double logical) { return std::round(logical * ratio) / ratio; };
    // The far edges are computed as left plus width and top plus height because QRect::right() and
    // bottom() lie one pixel short of them.
    return QRectF(QPointF(snap(aligned.left()), snap(aligned.top())),
                  QPointF(snap(aligned.left() + aligned.width()), snap(aligned.top() + aligned.height())));
}

} // namespace

struct CropEditor::Private
{
    CropEditor *q = nullptr;
    CButton *keepProportions = nullptr;
    ButtonFlashAnimation *flash = nullptr;
    bool userOverride = false;
    ResizerOverlay *overlay = nullptr;

    QString uuid;
    QString filePath;
    QSize imageSize;
    int rotation = 0;
    qint64 mediaTime = 0;
    int clipType = Enums::UndefinedClip;
    // The crop taken over by setSource, or the one derived there when the source has none. It does
    // not follow the user's drags; cropRect() reads those from the overlay.
    QRectF cropRect;
    ClipProperties::RotateFlipStruct rotateFlip;
    double aspectRatio = 16.0 / 9.0;

    // The last frame received, drawn again while the player has no newer one.
    QPixmap frame;
    QRectF workingRect;

    bool sameAs(const Source &source) const
    {
        return source.filePath == filePath && source.imageSize == imageSize && source.rotation == rotation &&
               source.mediaTime == mediaTime && source.clipType == clipType && source.cropRect == cropRect &&
               source.rotateFlip == rotateFlip && source.aspectRatio == aspectRatio;
    }
};

CropEditor::CropEditor(QWidget *parent)
    : QWidget(parent)
    , d(new Private)
{
    d->q = this;
    d->overlay = new ResizerOverlay(OverlayStyle, this);
    setFocusProxy(d->overlay);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setContentsMargins(Margin, Margin, Margin, Margin);

    d->keepProportions = new CButton(CheckStyle, this);
    d->keepProportions->setCheckable(true);
    d->flash = new ButtonFlashAnimation(d->keepProportions);

    // Connected ahead of onKeepProportionsToggled: slots run in the order of connection, so the
    // overlay already has the new flag when the selection is refitted.
    connect(d->keepProportions, &CButton::toggled, d->overlay, &ResizerOverlay::setKeepAspectRatio);
    connect(d->keepProportions, &CButton::toggled, this, &CropEditor::onKeepProportionsToggled);
    connect(d->overlay, &ResizerOverlay::changeStarted, this, [this] { emit changeStarted(); });
    connect(d->overlay, &ResizerOverlay::changeFinished, this, [this] { emit changeFinished(); });
    connect(d->overlay, &ResizerOverlay::relativeSelectionChanged, this, &CropEditor::cropRectChanged);
    connect(d->overlay, &ResizerOverlay::needFlashKeepAspectCheck, d->flash, &ButtonFlashAnimation::flash);

    d->overlay->setScreenToRelativeMapper([this](const QRectF &screen) { return screenToRelative(screen); });
    d->overlay->setRelativeToScreenMapper([this](const QRectF &relative) { return relativeToScreen(relative); });
    d->overlay->setOperations(ResizerOverlay::Corners | ResizerOverlay::Edges | ResizerOverlay::Move);
    d->overlay->hide();
    retranslate();
}

CropEditor::~CropEditor()
{
    delete d;
}

CButton *CropEditor::keepProportionsButton() const
{
    return d->keepProportions;
}

ResizerOverlay *CropEditor::overlay() const
{
    return d->overlay;
}

QRectF CropEditor::workingRect() const
{
    return d->workingRect;
}

bool CropEditor::userOverride() const
{
    return d->userOverride;
}

int CropEditor::totalRotation() const
{
    // The clip's own turn plus the one stored with the media. Callers test the sum modulo 180 to
    // see whether width and height change places: 90 and 90 make 180, and they do not.
    return d->rotateFlip.angle + d->rotation;
}

QRectF CropEditor::screenToRelative(const QRectF &screen) const
{
    const QRectF w = d->overlay->workingRect();
    // Nothing on screen to measure by: the selection stays as it is.
    if (w.width() <= 0 || w.height() <= 0)
        return d->overlay->relativeSelection();
    const QRectF moved = screen.translated(-w.topLeft());
    // With a working rectangle 200 wide starting at 50, a screen edge at 100 becomes (100 - 50) /
    // 200 = 0.25.
    QRectF relative(QPointF(moved.left() / w.width(), moved.top() / w.height()),
                    QPointF(moved.right() / w.width(), moved.bottom() / w.height()));
    // The exact reverse of relativeToScreen, which turns first and mirrors second: here the
    // mirroring is undone before the turn. Changing the order in one method alone would break the
    // round trip for a picture that is both turned and mirrored.
    CropLogic::flipRect(relative, d->rotateFlip.hFlip, d->rotateFlip.vFlip, true);
    CropLogic::rotateRect(relative, totalRotation(), true);
    return relative.intersected(kWholePicture);
}

QRectF CropEditor::relativeToScreen(const QRectF &relative) const
{
    const QRectF w = d->overlay->workingRect();
    QRectF shown = relative;
    CropLogic::rotateRect(shown, totalRotation(), false);
    CropLogic::flipRect(shown, d->rotateFlip.hFlip, d->rotateFlip.vFlip, false);
    shown = shown.intersected(kWholePicture);
    return QRectF(QPointF(shown.left() * w.width(), shown.top() * w.height()),
                  QPointF(shown.right() * w.width(), shown.bottom() * w.height()))
        .translated(w.topLeft());
}

double CropEditor::selectionAspect() const
{
    const QRectF selection = d->overlay->relativeSelection();
    // Relative sides are scaled to source pixels first, as 0..1 stands for a different length each
    // way. The left half of a 1920x1080 picture gives 960 / 1080 = 0.89, and after a quarter turn
    // 1080 / 960 = 1.125.
    double width = selection.width() * d->imageSize.width();
    double height = selection.height() * d->imageSize.height();
    if (totalRotation() % 180 != 0)
        std::swap(width, height);
    return width / height;
}

bool CropEditor::keepsProportions() const
{
    return sameAspect(selectionAspect(), d->aspectRatio);
}

void CropEditor::setCropRect(const QRectF &rect)
{
    const QRectF r = rect.isEmpty() ? kWholePicture : rect;
    // A rectangle that differs only by rounding is not written back, so the overlay keeps its
    // selection undisturbed.
    if (!fuzzyCompareRects(r, d->overlay->relativeSelection())) {
        d->overlay->setRelativeSelection(r);
        layoutPicture();
    }
    // With an override in force the check box and the overlay's flag stay as they are, even if the
    // new selection happens to match the project's proportions.
    if (d->userOverride)
        return;
    const bool keep = keepsProportions();
    d->keepProportions->setChecked(keep);
    // Set here as well as through toggled, so the overlay gets the flag even if the check box
    // reports no change.
    d->overlay->setKeepAspectRatio(keep);
}

QRectF CropEditor::cropRect() const
{
    return d->overlay->relativeSelection();
}

void CropEditor::setSource(const Source &source)
{
    if (d->sameAs(source))
        return;
    // A frame of another file must not appear under the new clip. Within the same file the old
    // frame stays until the player delivers the next.
    if (source.filePath != d->filePath)
        d->frame = QPixmap();
    if (source.uuid != d->uuid)
        d->userOverride = false;
    d->uuid = source.uuid;
    d->filePath = source.filePath;
    d->imageSize = source.imageSize;
    d->rotation = source.rotation;
    d->mediaTime = source.mediaTime;
    d->clipType = source.clipType;
    d->cropRect = source.cropRect;
    d->rotateFlip = source.rotateFlip;
    d->aspectRatio = source.aspectRatio;

    // Without a crop the selection starts from what CropLogic derives from the whole picture and
    // the project's aspect ratio. This has to come before setCropRect, which would take an empty
    // rectangle for the whole picture.
    if (d->cropRect.isEmpty())
        d->cropRect = CropLogic::cropRectForPreset(kWholePicture, d->aspectRatio, d->imageSize, totalRotation());
    d->overlay->setAspectRatio(d->aspectRatio);
    setCropRect(d->cropRect);
    // Needed even if setCropRect found the selection unchanged: a new size, turn or mirroring
    // moves the picture and the selection's place on screen while the relative rectangle stays
    // equal.
    layoutPicture();
    d->overlay->updateScreenSelection();
    update();
}

void CropEditor::onKeepProportionsToggled(bool checked)
{
    if (!checked) {
        d->userOverride = true;
        return;
    }
    // A selection that already fits is left alone. This also ends the round trip when setCropRect
    // itself ticks the box for a matching selection.
    if (keepsProportions())
        return;
    setCropRect(
        CropLogic::cropRectForPreset(d->overlay->relativeSelection(), d->aspectRatio, d->imageSize, totalRotation()));
}

void CropEditor::layoutPicture()
{
    if (d->imageSize.isEmpty()) {
        // A null rectangle makes paintEvent draw nothing and screenToRelative return the current
        // selection unchanged.
        d->workingRect = QRectF();
    } else {
        QSizeF picture(d->imageSize);
        // A quarter turn swaps the sides before fitting: 1920x1080 is laid out as 1080x1920.
        if (totalRotation() % 180 != 0)
            picture.transpose();
        const QRectF contents = contentsRect();
        const QSizeF fitted = CropLogic::shrinkToFit(picture, contents.size());
        d->workingRect = QRectF(QPointF(), fitted);
        d->workingRect.moveCenter(contents.center());
    }
    d->overlay->setWorkingRect(d->workingRect);
}

void CropEditor::retranslate()
{
    d->keepProportions->setText(QStringLiteral("Сохранить пропорции проекта"));
}

void CropEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The overlay covers the whole widget, margins included, so both share one coordinate system
    // and the working rectangle can be passed on as it is.
    d->overlay->resize(event->size());
    layoutPicture();
}

void CropEditor::paintEvent(QPaintEvent *)
{
    if (d->workingRect.isNull())
        return;
    const QRectF target = pictureRect(d->workingRect, devicePixelRatioF());
    IPreviewPlayer *player = IPreviewPlayer::instance();
    if (const QSharedPointer<playercore> core = player ? player->playerCore() : QSharedPointer<playercore>()) {
        const QPixmap frame = core->focusedClipFrame(d->workingRect.toAlignedRect().size());
        // A null frame does not replace the last good one, so the picture does not vanish while
        // the player has nothing to give.
        if (!frame.isNull())
            d->frame = frame;
    }
    if (!d->frame.isNull()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipRect(target);
        painter.drawPixmap(target, d->frame, QRectF(d->frame.rect()));
    }
    // The selection is shown only over a picture; until the first frame arrives there is nothing
    // to crop on screen.
    d->overlay->setVisible(!d->frame.isNull());
}
