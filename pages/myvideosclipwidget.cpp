/*
 * Paints a project tile by hand over a small layout that holds just the bottom bar, and drives a
 * hover preview with two timers. Resting the pointer starts a one-shot delay; when it ends, the
 * frame source is asked for the project, and a repeating timer requests repaints during which the
 * paint code fetches frames. Leaving the tile or destroying it ends the preview and releases the
 * request. Project signals repaint the tile and create or remove the folder button. Theme values
 * are copied into the private state, which both button placement and painting read, so they are
 * refreshed before either runs.
 */
#include "pages/myvideosclipwidget.h"

#include "document/document.h"
#include "document/propertyfunctions.h"
#include "engine/core.h"
#include "engine/thumbs/thumbgenerator.h"
#include "uilib/csystemtools.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/doctitlelineedit.h"
#include "widgets/thumbcache.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// These ids are looked up in separate tables, so equal numbers don't clash: 1002 is a colour, a
// set of margins or a metric depending on whether it goes to color(), margins() or metric().
constexpr int TitleEditStyle = 1042;
constexpr int MenuButtonStyle = 1043;
constexpr int FolderButtonStyle = 1063;
constexpr int LabelColor = 1002;
constexpr int BackgroundColor = 1017;
constexpr int ButtonMargins = 1001;
constexpr int TextMargins = 1002;
constexpr int LabelSpacingMetric = 1002;
constexpr int HoverDelayMetric = 1018;
constexpr int AnimationStepMetric = 1019;
constexpr int BottomBarMetric = 1030;
constexpr int TileSizeRole = 1003;
// In logical pixels from the top of the picture, unlike the ids above.
constexpr int TitleShadeHeight = 40;

// Shared by all tiles and not owned here: whoever sets it keeps it alive or sets null again before
// it goes.
ThumbGenerator *chosenGenerator = nullptr;

// Looked up at each use instead of being stored per tile. Callers check the result for null.
ThumbGenerator *frameGenerator()
{
    return chosenGenerator ? chosenGenerator : core::instance().thumbGenerator();
}

QString folderText()
{
    return QStringLiteral("Открыть папку");
}

} // namespace

class MyVideosClipWidget::Private
{
public:
    explicit Private(MyVideosClipWidget *owner)
        : tile(owner)
    {
    }

    void updateFolderButton(const QString &path);
    void placeButtons();
    void onHoverTimeout();
    void stopAnimation();
    QPixmap picture(const QSize &size, double ratio) const;
    // The part above the bar, in tile coordinates. A tile 170 high with a 35 high bar leaves a
    // picture 135 high.
    QRect pictureArea() const { return QRect(0, 0, tile->width(), tile->height() - barHeight); }

    MyVideosClipWidget *tile;
    QPointer<Document> document;
    // Exists just while an exported path is known, so each use checks it for null first.
    CButton *folderButton = nullptr;
    QWidget *bar = nullptr;
    QHBoxLayout *barLayout = nullptr;
    DocTitleLineEdit *titleEdit = nullptr;
    CButton *menuButton = nullptr;
    QColor labelColor;
    // This and the other initial values hold until a palette is available; updateStyle() then
    // overwrites them.
    QMargins buttonMargins{6, 6, 6, 6};
    int labelSpacing = 4;
    QMargins textMargins{8, 8, 8, 8};
    // Children of the tile, so that they go with it.
    QTimer *hoverTimer = nullptr;
    QTimer *animationTimer = nullptr;
    // True from a successful request until its release. The generator's release and next-frame
    // calls name no project, so this flag keeps a tile that requested nothing from making them.
    bool animating = false;
    // The bar's fixed height, the tile's total height and pictureArea() all depend on this value
    // and must change together.
    int barHeight = 35;
    QColor background{0x7E, 0x7E, 0x7E};
};

MyVideosClipWidget::MyVideosClipWidget(Document *document, QWidget *parent)
    : AbstractClipWidget(parent)
    , d(std::make_unique<Private>(this))
{
    d->document = document;
    setTileKind(ProjectTile);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    d->hoverTimer = new QTimer(this);
    d->hoverTimer->setObjectName(QStringLiteral("hoverTimer"));
    d->hoverTimer->setSingleShot(true);
    d->animationTimer = new QTimer(this);
    d->animationTimer->setObjectName(QStringLiteral("animationTimer"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretch takes all the space above the bar and pushes it to the bottom; the picture there
    // is painted, not a widget.
    column->addStretch();
    d->bar = new QWidget(this);
    d->barLayout = new QHBoxLayout(d->bar);
    d->barLayout->setSpacing(0);
    d->titleEdit = new DocTitleLineEdit(TitleEditStyle, d->bar);
    d->menuButton = new CButton(MenuButtonStyle, QString(), d->bar);
    d->barLayout->addWidget(d->titleEdit, 1);
    d->barLayout->addWidget(d->menuButton);
    column->addWidget(d->bar);
    d->titleEdit->setDocument(document);

    // Starting to edit the title also checks the tile, so startRename() does so too, by way of the
    // focus it sets.
    connect(d->titleEdit, &CLinEdit::focused, this, [this] { setChecked(true); });
    connect(d->titleEdit, &EditableLabel::clearFocusRequest, this, [this] { setFocus(Qt::OtherFocusReason); });
    connect(d->menuButton, &CButton::clicked, this, [this] {
        emit clicked();
        // The button's geometry is relative to the bar, so the bar's position is added to get tile
        // coordinates: a button at (200, 3) in a bar at (0, 135) is reported at (200, 138).
        emit contextMenuRequested(d->menuButton->geometry().translated(d->bar->pos()));
    });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        emit clicked();
        // A default QSize is -1 by -1, which makes the rectangle empty while it still carries the
        // point.
        emit contextMenuRequested(QRect(point, QSize()));
    });
    // Starting a running timer restarts it, and leaving before it fires cancels the preview before
    // anything is requested.
    connect(this, &AbstractClipWidget::hovered, this, [this] { d->hoverTimer->start(); });
    connect(this, &AbstractClipWidget::leaved, this, [this] {
        d->hoverTimer->stop();
        d->stopAnimation();
    });
    connect(d->hoverTimer, &QTimer::timeout, this, [this] { d->onHoverTimeout(); });
    // A tick just schedules a repaint; the frame itself is fetched in paintEvent().
    connect(d->animationTimer, &QTimer::timeout, this, [this] {
        if (d->document)
            update();
    });
    if (document) {
        const auto repaint = [this] { update(); };
        connect(document, &Document::graphicalDurationChanged, this, repaint);
        connect(document, &Document::thumbnailChanged, this, repaint);
        connect(document, &Document::aspectRatioChanged, this, repaint);
        // The info line depends on the path as well, hence the repaint besides the button update.
        connect(document, &Document::lastExportedPathChanged, this, [this](const QString &path) {
            d->updateFolderButton(path);
            update();
        });
    }
    // Needs the timers, the bar and its layout, so it comes after they are built. The folder
    // button follows last, as placing it reads the margins and bar height set here.
    updateStyle();
    retranslate();
    d->updateFolderButton(document ? document->lastExportedPath() : QString());
}

MyVideosClipWidget::~MyVideosClipWidget()
{
    // The timers are children and outlive the private state, which is destroyed before the base
    // class deletes them, so they are stopped while it still exists. This also hands back a
    // running frame request.
    d->hoverTimer->stop();
    d->stopAnimation();
}

Document *MyVideosClipWidget::document() const
{
    return d->document;
}

QDateTime MyVideosClipWidget::modifiedTime() const
{
    return d->document ? d->document->modifiedTime() : QDateTime();
}

void MyVideosClipWidget::startRename()
{
    d->titleEdit->setFocus(Qt::OtherFocusReason);
}

DocTitleLineEdit *MyVideosClipWidget::titleEdit() const
{
    return d->titleEdit;
}

CButton *MyVideosClipWidget::menuButton() const
{
    return d->menuButton;
}

CButton *MyVideosClipWidget::folderButton() const
{
    return d->folderButton;
}

bool MyVideosClipWidget::isAnimating() const
{
    return d->animating;
}

void MyVideosClipWidget::setThumbGenerator(ThumbGenerator *generator)
{
    chosenGenerator = generator;
}

QString MyVideosClipWidget::overlayTitle(const QString &title)
{
    // The first title of a project is kept as rich text; the tile shows its words on one line.
    QString text = Qt::mightBeRichText(title) ? QTextDocumentFragment::fromHtml(title).toPlainText() : title;
    // Replaces one character by one space, so "A\nB" becomes "A B" and a "\r\n" pair becomes two
    // spaces. Plain titles pass through here too.
    for (QChar &c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') ||
            c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

QString MyVideosClipWidget::infoText() const
{
    if (!d->document)
        return QString();
    QString text = aspectRatioToString(d->document->aspectRatio());
    const QSize size = d->document->size();
    // The size is added when both a path and a valid size are there: 1920 by 1080 appends "
    // (1920×1080)" to the ratio.
    if (!d->document->lastExportedPath().isEmpty() && size.isValid())
        text += QStringLiteral(" (%1×%2)").arg(size.width()).arg(size.height());
    return text;
}

void MyVideosClipWidget::updateStyle()
{
    AbstractClipWidget::updateStyle();
    // Without a palette the tile keeps its previous values and gets no fixed size.
    if (const Cpalette *palette = Cpalette::current()) {
        d->labelColor = palette->color(LabelColor);
        d->buttonMargins = palette->margins(ButtonMargins);
        d->labelSpacing = palette->metric(LabelSpacingMetric);
        d->textMargins = palette->margins(TextMargins);
        d->hoverTimer->setInterval(palette->metric(HoverDelayMetric));
        d->animationTimer->setInterval(palette->metric(AnimationStepMetric));
        d->barHeight = palette->metric(BottomBarMetric);
        d->background = palette->color(BackgroundColor);
        const QSize tileSize = palette->defaultSize(TileSizeRole);
        // Comes after the fields are assigned, because the resize it causes runs placeButtons(),
        // which reads them.
        setFixedSize(tileSize.width(), tileSize.height() + d->barHeight);
    }
    d->bar->setFixedHeight(d->barHeight);
    d->barLayout->setContentsMargins(d->textMargins.left(), 0, d->buttonMargins.right(), 0);
    // Called even if the size stayed the same, since the margins or the bar height may have
    // changed.
    d->placeButtons();
    update();
}

void MyVideosClipWidget::retranslate()
{
    AbstractClipWidget::retranslate();
    if (d->folderButton)
        d->folderButton->setToolTip(folderText());
}

void MyVideosClipWidget::resizeEvent(QResizeEvent *event)
{
    AbstractClipWidget::resizeEvent(event);
    d->placeButtons();
}

void MyVideosClipWidget::Private::updateFolderButton(const QString &path)
{
    const bool wanted = document && !path.isEmpty() && document->size().isValid();
    if (!wanted) {
        if (folderButton) {
            folderButton->hide();
            // The call can come from inside the button's own click handler, when a failed open
            // clears the path, so deleting it at once would destroy the sender in mid-signal.
            // Hiding it and clearing the pointer make it vanish for the rest of the code right
            // away.
            folderButton->deleteLater();
            folderButton = nullptr;
        }
        return;
    }
    // A button that already exists is kept when the path changes: its handler reads the project's
    // current path at the time of the click.
    if (!folderButton) {
        folderButton = new CButton(FolderButtonStyle, QStringLiteral(":/svg/folder-outline.svg"), tile);
        folderButton->setToolTip(folderText());
        QObject::connect(folderButton, &CButton::clicked, tile, [this] {
            if (!document)
                return;
            // A file that went away since the export: forget it, which takes the button away.
            if (!CSystemTools::instance().showInExplorer(document->lastExportedPath()))
                document->setLastExportedPath(QString());
        });
    }
    // A child added to a parent that is already visible stays hidden until it is shown.
    folderButton->show();
    placeButtons();
}

// Stacks buttons upwards from the picture's lower right corner. With a tile 240 by 170, a bar of
// 35, margins of 6 and a button 24 by 24, bottom is 129 and the button lands at (210, 105); with a
// spacing of 4, the next one would end at 101.
void MyVideosClipWidget::Private::placeButtons()
{
    int bottom = tile->height() - barHeight - buttonMargins.bottom();
    for (CButton *button : {folderButton}) {
        if (!button)
            continue;
        // The theme fixes the round button's size; its size hint may predate that.
        const bool fixed = button->minimumSize() == button->maximumSize() && !button->minimumSize().isEmpty();
        const QSize size = fixed ? button->minimumSize() : button->sizeHint();
        button->setGeometry(tile->width() - buttonMargins.right() - size.width(), bottom - size.height(), size.width(),
                            size.height());
        bottom -= size.height() + labelSpacing;
    }
}

void MyVideosClipWidget::Private::onHoverTimeout()
{
    // An empty project has no frames to show.
    const Time length = document ? document->graphicalDuration() : Time();
    // The running check keeps one request per preview, so that each is matched by one release.
    if (!document || animating || !length.isValid() || length.ticks() <= 0)
        return;
    ThumbGenerator *generator = frameGenerator();
    // Returning before the flag is set means stopAnimation() has nothing to release.
    if (!generator)
        return;
    animating = true;
    animationTimer->start();
    generator->requestDocumentThumbnail(document);
}

void MyVideosClipWidget::Private::stopAnimation()
{
    // Makes repeated calls harmless, such as leaving the tile before the preview began and then
    // destroying it.
    if (!animating)
        return;
    animating = false;
    animationTimer->stop();
    if (ThumbGenerator *generator = frameGenerator())
        generator->releaseDocumentThumbnail();
    // Brings the still picture back in place of the last frame.
    tile->update();
}

// Requires a live project; paintEvent() checks that first. Video and photos come from their file,
// colours from their brush, and other kinds get a placeholder.
QPixmap MyVideosClipWidget::Private::picture(const QSize &size, double ratio) const
{
    ThumbCache *cache = ThumbCache::instance();
    const ThumbnailParams params = document->thumbnailParams();
    switch (params.clipType) {
    case Enums::VideoClip:
    case Enums::PhotoClip: {
        // An explicit point wins; otherwise the position is a share of the duration, so 10 seconds
        // at a ratio of 0.3 gives 3 seconds. If neither yields a valid time, 0 is passed.
        const Time position =
            params.point.isValid() ? params.point : params.mediaDuration * cache->thumbPositionRatio();
        return cache->thumbnailFor(QString(), params.filePath, params.clipType, size, ratio,
                                   position.isValid() ? position.ticks() : 0, false, false, 0, tile);
    }
    case Enums::ColorClip:
        return cache->thumbnail(params.libUuid, params.brush, size, ratio);
    default:
        return cache->noThumbPlaceholder(params.clipType, size, ratio);
    }
}

void MyVideosClipWidget::paintEvent(QPaintEvent *)
{
    if (!d->document)
        return;
    const double ratio = devicePixelRatioF();
    setDevicePixelRatio(ratio);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);

    int radius = tileCornerRadius();
    QPainterPath whole;
    whole.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(whole, d->background);

    const QRect area = d->pictureArea();
    if (!isChecked()) {
        // The unchecked frame leaves a hair of the background on three sides.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(area.adjusted(1, 1, -1, 0)), radius + 2, radius + 2);
        // The clip is not lifted again, so the picture, the shade and the labels below are cut by
        // it too.
        painter.setClipPath(clip);
        radius += 2;
    }
    QPainterPath top;
    top.addRoundedRect(QRectF(area), radius, radius);
    // Squares off the lower corners, leaving just the upper ones round. The extra 1 makes up for
    // center() rounding down: at height 134 it starts at 66, and 67 more would stop at 133, one
    // short.
    top.addRect(QRectF(area.x(), area.center().y(), area.width(), area.height() / 2.0 + 1));
    // The two shapes overlap, and the default odd-even rule would leave the overlap unfilled.
    top.setFillRule(Qt::WindingFill);
    painter.fillPath(top, d->background);

    QImage frame;
    if (d->animating) {
        if (ThumbGenerator *generator = frameGenerator())
            frame = generator->nextDocumentFrame();
    }
    // Until the generator delivers a frame, the still picture stays visible, so the preview starts
    // without a blank tile.
    if (!frame.isNull()) {
        const QSize pixels = area.size() * ratio;
        // Fills the area and crops the excess evenly. For 240 by 135 at ratio 2 the target is 480
        // by 270; a 640 by 480 frame scales to 480 by 360 and loses 45 rows at the top and at the
        // bottom.
        QImage cover = frame.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        cover = cover.copy((cover.width() - pixels.width()) / 2, (cover.height() - pixels.height()) / 2, pixels.width(),
                           pixels.height());
        // Lets the painter treat the image as 240 by 135 logical pixels again; without it, it
        // would be drawn at twice the size.
        cover.setDevicePixelRatio(ratio);
        painter.drawImage(area.topLeft(), cover);
    } else {
        const QPixmap thumb = d->picture(area.size(), ratio);
        painter.drawPixmap(area, thumb);
    }

    QRect textRect = area.marginsRemoved(d->textMargins);
    const QString title = overlayTitle(d->document->thumbnailParams().title);
    // A title of nothing but spaces gets neither text nor shade.
    if (!title.trimmed().isEmpty()) {
        QLinearGradient shade(area.topLeft(), QPointF(area.left(), area.top() + TitleShadeHeight));
        shade.setColorAt(0, QColor(0, 0, 0, 192));
        shade.setColorAt(0.9, QColor(0, 0, 0, 8));
        shade.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(QRect(area.left(), area.top(), area.width(), TitleShadeHeight), shade);
        QRect titleRect = textRect;
        if (isCloseButtonVisible())
            titleRect.setRight(closeButtonRect().left() - 1);
        const QPixmap text = textPixmap(title, titleRect.size());
        painter.drawPixmap(titleRect.topLeft(), text);
    }

    const QPixmap length = durationLabel(d->document->graphicalDuration());
    // Pixmap sizes are in device pixels: 80 by 32 at ratio 2 takes up 40 by 16 in the tile.
    const QSize lengthSize = length.size() / length.devicePixelRatio();
    // bottom() is the last row inside the rectangle, hence the 1: with bottom 126 and a label 16
    // high, the top is 111 and the label covers rows 111 to 126.
    const QRect lengthRect(textRect.left(), textRect.bottom() + 1 - lengthSize.height(), lengthSize.width(),
                           lengthSize.height());
    painter.drawPixmap(lengthRect.topLeft(), length);

    const QPixmap info = nameLabel(infoText(), QSize());
    const QSize infoSize = info.size() / info.devicePixelRatio();
    painter.drawPixmap(QPoint(textRect.left(), lengthRect.top() - d->labelSpacing - infoSize.height()), info);
}
