/*
 * Lets the user pick, preview and remove one picture, and reports its path to whoever listens. A
 * choice in the file dialog and a click on the clear button both end in setFilePath, which loads
 * the picture, hands path and image to the icon, switches the buttons and then emits the signal.
 * The icon holds the only copy of the path and the image, so the getter, the button states and the
 * dialog's start folder all read from it.
 */
#include "widgets/watermarkselector.h"

#include "foundation/picturebudget.h"
#include "uilib/ciconrepo.h"
#include "uilib/csystemtools.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/icons/cresourcecache.h"
#include "uilib/widgets/cbutton.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace {

constexpr int AddButtonStyleType = 1001;
constexpr int ThumbButtonStyleType = 1014;
constexpr int ClearButtonStyleType = 1011;
constexpr int ButtonSpacing = 4;
const QSize ThumbDefaultSize(28, 28);
const QSize LoadedImageSize(128, 128);

// The extensions of the picture formats this build can read, as the file dialog filters by them.
QString imagePattern()
{
    // With the formats png and jpg this builds "*.png *.jpg ", the list that chooseFile puts
    // between the filter's brackets.
    QString pattern;
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const QByteArray &format : formats)
        pattern += QStringLiteral("*.%1 ").arg(QString::fromLatin1(format));
    return pattern;
}

} // namespace

WatermarkSelector::ThumbIcon::ThumbIcon(QObject *parent)
    : QObject(parent)
{
    setName(QStringLiteral("ThumbIcon"));
    setDefaultSize(ThumbDefaultSize);
}

WatermarkSelector::ThumbIcon::~ThumbIcon() = default;

bool WatermarkSelector::ThumbIcon::isValid() const
{
    return !m_image.isNull();
}

void WatermarkSelector::ThumbIcon::setPicture(const QString &path, const QImage &image)
{
    // Path and image change together: setFilePath passes either both or an empty path with a null
    // image, and the path is also part of the pixmap cache key.
    m_path = path;
    m_image = image;
}

QPixmap WatermarkSelector::ThumbIcon::animatedPixmap(double devicePixelRatio, const QSize &size, const QColor &,
                                                     const CAnimationState &) const
{
    if (m_image.isNull())
        return QPixmap();
    // An invalid size, one with a negative side, falls back to the default 28 x 28.
    const QSize logical = size.isValid() ? size : defaultSize();
    const QString key = QStringLiteral("Thumb-%1-%2-%3-%4")
                            .arg(m_path)
                            .arg(logical.width())
                            .arg(logical.height())
                            .arg(QString::number(devicePixelRatio, 'g', QLocale::FloatingPointShortest));
    CResourceCache *cache = CIconRepo::instance().pixmapCache();
    QPixmap pixmap;
    if (cache && cache->find(key, &pixmap))
        return pixmap;
    // Work in device pixels to stay sharp: 28 x 28 at ratio 2 gives 56 x 56. A stored 256 x 128
    // image is then scaled to 112 x 56, and the crop drops 28 pixels on the left and on the right.
    const QSize device(qRound(logical.width() * devicePixelRatio), qRound(logical.height() * devicePixelRatio));
    const QImage covering = m_image.scaled(device, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect centre = alignRect(Qt::AlignCenter, covering.rect(), device, false);
    pixmap = QPixmap::fromImage(covering.copy(centre));
    // Without the ratio a 56-pixel pixmap would be drawn at 56 logical pixels instead of 28.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    if (cache)
        cache->insert(key, pixmap);
    return pixmap;
}

WatermarkSelector::WatermarkSelector(QWidget *parent)
    : QWidget(parent)
    , m_addButton(new CButton(AddButtonStyleType, QStringLiteral(":/svg/add-media-16.svg"), this))
    , m_thumbIcon(new ThumbIcon(this))
    , m_thumbButton(new CButton(ThumbButtonStyleType, this))
    , m_clearButton(new CButton(ClearButtonStyleType, QStringLiteral(":/svg/cross-12.svg"), this))
{
    m_thumbButton->setIconObject(m_thumbIcon);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(ButtonSpacing);
    row->addWidget(m_addButton);
    row->addWidget(m_thumbButton);
    row->addWidget(m_clearButton);
    m_addButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_thumbButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_thumbButton->hide();
    m_clearButton->hide();
    connect(m_addButton, &CButton::clicked, this, &WatermarkSelector::chooseFile);
    connect(m_thumbButton, &CButton::clicked, this, &WatermarkSelector::chooseFile);
    // Clearing takes the same route as choosing, so listeners hear of it through the same signal.
    connect(m_clearButton, &CButton::clicked, this, [this] { setFilePath(QString()); });
}

WatermarkSelector::~WatermarkSelector() = default;

QString WatermarkSelector::filePath() const
{
    return m_thumbIcon->path();
}

void WatermarkSelector::setFilePath(const QString &path)
{
    // Exact comparison: two names that differ in letter case are two files here.
    if (path == m_thumbIcon->path())
        return;
    const QImage image = path.isEmpty() ? QImage() : loadImage(path);
    // An unreadable file leaves no watermark.
    m_thumbIcon->setPicture(image.isNull() ? QString() : path, image);
    // The buttons are switched before the signal, so a directly connected slot finds them up to
    // date. The signal carries the path that was kept, which is empty after a failed load.
    refresh();
    emit filePathChanged(m_thumbIcon->path());
}

QImage WatermarkSelector::loadImage(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The content decides the format, so a PNG named .jpg still loads.
    reader.setDecideFormatFromContent(true);
    // A picture from outside is decoded only within the pixel budget: a few kilobytes may declare
    // gigabytes of pixels.
    if (!decodablePictureSize(reader).isValid())
        return QImage();
    const QImage image = reader.read();
    if (image.isNull())
        return image;
    // Smaller pictures are enlarged too; the aspect ratio stays, so 400 x 200 becomes 256 x 128.
    return image.scaled(LoadedImageSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

// Switching off hides the preview but keeps the picture: filePath still returns it, and switching
// on shows it again.
void WatermarkSelector::setActive(bool active)
{
    m_active = active;
    m_addButton->setEnabled(active);
    refresh();
}

void WatermarkSelector::refresh()
{
    const bool shown = m_thumbIcon->isValid() && m_active;
    if (shown) {
        m_addButton->hide();
        m_thumbButton->show();
        m_clearButton->show();
        m_thumbButton->setText(QFileInfo(m_thumbIcon->path()).fileName());
        m_thumbButton->setToolTip(QDir::toNativeSeparators(QFileInfo(m_thumbIcon->path()).absoluteFilePath()));
    } else {
        m_thumbButton->hide();
        m_clearButton->hide();
        m_addButton->show();
    }
}

void WatermarkSelector::retranslate()
{
    // The constructor sets neither of these texts, so the owner has to call this once after
    // creation as well as on a language change.
    m_addButton->setText(QStringLiteral("Добавить водяной знак"));
    m_clearButton->setToolTip(QStringLiteral("Удалить водяной знак"));
}

void WatermarkSelector::chooseFile()
{
    const QString filter = QStringLiteral("Изображения (%1)").arg(imagePattern());
    const QFileInfo current(m_thumbIcon->path());
    const QString startFolder = !m_thumbIcon->path().isEmpty() && current.exists() ? current.absolutePath() : QString();
    const QString chosen =
        CSystemTools::instance().getOpenFileName(QStringLiteral("Выбрать изображение…"), filter, startFolder);
    // A cancelled dialog returns an empty string, which setFilePath would take as a request to
    // clear the current picture.
    if (!chosen.isEmpty())
        setFilePath(chosen);
}
