/*
 * Draws an audio file's cover from two stored values, the path and a background colour. setFile
 * and applyStyle only replace a value and request a repaint. Each paintEvent asks the thumbnail
 * cache for the picture again and keeps nothing, so a new path or widget size needs no further
 * step here.
 */
#include "pages/audiocoverwidget.h"

#include "foundation/enums.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/style/cpalette.h"
#include "widgets/thumbcache.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int CoverBackgroundColor = 1005;

} // namespace

AudioCoverWidget::AudioCoverWidget(QWidget *parent)
    : QWidget(parent)
    , CDrawable(-1)
{
    applyStyle();
}

AudioCoverWidget::~AudioCoverWidget() = default;

void AudioCoverWidget::setFile(const QString &path)
{
    m_path = path;
    update();
}

void AudioCoverWidget::applyStyle()
{
    if (const Cpalette *palette = Cpalette::current())
        m_background = palette->color(CoverBackgroundColor);
    update();
}

void AudioCoverWidget::paintEvent(QPaintEvent *)
{
    if (m_path.isEmpty())
        return;
    const QRect area = contentsRect();
    if (area.isEmpty())
        return;
    const double ratio = devicePixelRatioF();
    int state = ThumbCache::ThumbReady;
    QPixmap picture = ThumbCache::instance()->thumbnailFor(QString(), m_path, Enums::AudioClip, area.size(), ratio, 0,
                                                           false, false, 0, this, &state);
    if (state == ThumbCache::ThumbGenerating)
        picture = ThumbCache::instance()->generatingPlaceholder(Enums::AudioClip, area.size(), ratio);
    else if (state == ThumbCache::ThumbNone)
        picture = ThumbCache::instance()->noThumbPlaceholder(Enums::AudioClip, area.size(), ratio);
    if (picture.isNull())
        return;
    // A pixmap counts device pixels while the layout is logical: 400x300 at ratio 2 becomes
    // 200x150, which a 320x320 area enlarges to 320x240.
    const double pictureRatio = picture.devicePixelRatioF() > 0 ? picture.devicePixelRatioF() : 1.0;
    const QSize logical(int(std::lround(picture.width() / pictureRatio)),
                        int(std::lround(picture.height() / pictureRatio)));
    const QRect target =
        alignRect(Qt::AlignHCenter | Qt::AlignVCenter, area, logical.scaled(area.size(), Qt::KeepAspectRatio), false);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fills only the picture's rectangle, so the colour shows through transparent parts and the
    // bars beside the picture stay unpainted.
    painter.fillRect(target, m_background);
    painter.drawPixmap(target, picture);
}
