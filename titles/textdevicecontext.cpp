/*
 * Finds fonts, makes formats and layouts, and paints a layout into a texture for animated titles.
 * init has to succeed first, because it makes the renderer and loads the font collection that
 * later calls use. A drawing then selects a surface from createBitmapFromView with setDrawTarget,
 * makes its format and layout, and calls drawTextLayout, which paints on the CPU and uploads the
 * result. Objects come back through out parameters, and the HRESULT tells whether they can be
 * used.
 */
#include "titles/textdevicecontext.h"

#include "render/dxengine.h"
#include "titles/animatedtextrenderer.h"
#include "titles/fontsubstitutes.h"
#include "titles/resourcefontcontext.h"
#include "titles/textbitmap.h"
#include "titles/textdrawingcontext.h"
#include "titles/textformat.h"
#include "titles/textlayout.h"

#include "platform/gpu/gputexture.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QSet>
#include <QtDebug>

namespace {

// Every family the program registered itself, so that the search among installed fonts does not
// find them there.
QSet<QString> ownFamilies(const ResourceFontCollection &collection)
{
    // Names are case-folded here and in installedFamily, so both sides of the lookup have to fold
    // alike.
    QSet<QString> families;
    for (const QString &family : collection.families())
        families.insert(family.toCaseFolded());
    for (const FontSubstitutes::Entry &entry : FontSubstitutes::table()) {
        // An entry without a resource path stays out of the set, so its free family can still be
        // found among the installed fonts.
        if (!entry.resourcePath.isEmpty())
            families.insert(entry.freeFamily.toCaseFolded());
    }
    return families;
}

QString installedFamily(const QStringList &installed, const QSet<QString> &own, const QString &family)
{
    // An empty name, one of the program's own families and a family that is not installed all give
    // an empty string, which findSystemFamily reads as not found.
    const QString wanted = family.toCaseFolded();
    if (wanted.isEmpty() || own.contains(wanted))
        return QString();
    for (const QString &name : installed) {
        // The database's spelling is returned rather than the caller's: asking for "dejavu sans"
        // gives "DejaVu Sans" where that is installed.
        if (name.toCaseFolded() == wanted)
            return name;
    }
    return QString();
}

} // namespace

textdevicecontext::textdevicecontext() = default;

textdevicecontext::~textdevicecontext()
{
    release();
}

HRESULT textdevicecontext::init(dxengine *engine, float scale)
{
    QString step;
    HRESULT hr = S_OK;
    // The lambda captures step and hr by reference, so it reports the values they have when it is
    // called. The cast to quint32 prints a failure code unsigned: E_FAIL appears as 80004005, not
    // as a negative number.
    const auto fail = [&]() {
        m_lastError = QStringLiteral("%1. HR=0x%2.%3").arg(step, QString::number(quint32(hr), 16), hresultText(hr));
        qWarning().noquote() << "Animated text is unavailable:" << m_lastError;
        return hr;
    };

    // Each step that can fail names itself before it runs; the names are the ones our failure
    // reports have always carried, so reports from different versions read alike.
    // Text is painted with QPainter and laid out with the font database, both of which exist only
    // beside a QGuiApplication.
    step = QStringLiteral("Create ID2D1Factory1 instance");
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        hr = E_FAIL;
        return fail();
    }
    step = QStringLiteral("QueryInterface IDXGIDevice");
    if (!engine) {
        hr = E_POINTER;
        return fail();
    }
    m_device = engine->device();
    if (!m_device) {
        hr = E_NOINTERFACE;
        return fail();
    }
    step = QStringLiteral("Create ResourceFontContext instance");
    m_fontContext = std::make_unique<ResourceFontContext>();
    hr = m_fontContext->createFontCollection(ResourceFontContext::resourceFolder(), &m_fontCollection);
    if (FAILED(hr))
        return fail();

    // A second init lets go of the earlier renderer first. The pointer is nulled before the new
    // one is made, so a failure there cannot lead release() to release the old renderer again.
    if (m_renderer)
        m_renderer->release();
    m_renderer = nullptr;
    hr = createAnimatedTextRenderer(1.0f, &m_renderer);
    if (FAILED(hr))
        return fail();
    // Scale and engine are taken over only after every step has succeeded.
    m_scale = scale;
    m_engine = engine;
    m_lastError.clear();
    return S_OK;
}

// Both scales and the last error keep their values, so lastError() still explains a failed init
// afterwards. Nulling the renderer lets the destructor call this again after an explicit release.
void textdevicecontext::release()
{
    m_fontContext.reset();
    m_fontCollection = ResourceFontCollection();
    m_targetTexture.reset();
    m_scratchImage = QImage();
    m_drawTarget.reset();
    m_device.reset();
    if (m_renderer)
        m_renderer->release();
    m_renderer = nullptr;
}

HRESULT textdevicecontext::setTarget(gpu::Texture *texture)
{
    if (!texture)
        return E_INVALIDARG;
    if (!texture->canRender())
        return E_INVALIDARG;
    // Takes shared ownership, so the texture must already be held by a shared_ptr.
    m_targetTexture = texture->shared_from_this();
    return S_OK;
}

QSizeF textdevicecontext::targetSize() const
{
    return m_targetTexture ? QSizeF(m_targetTexture->size()) : QSizeF(0.0, 0.0);
}

HRESULT textdevicecontext::createBitmapFromView(gpu::Texture *view, std::shared_ptr<TextBitmap> &bitmap)
{
    if (!view)
        return E_INVALIDARG;
    if (!view->canRender())
        return E_NOINTERFACE;
    bitmap = std::make_shared<TextBitmap>(view->shared_from_this());
    // The picture is null when QImage could not allocate it or the texture's size is empty. The
    // bitmap is handed out even then, so the result has to be checked before it is used.
    return bitmap->image().isNull() ? E_OUTOFMEMORY : S_OK;
}

void textdevicecontext::setDrawTarget(const std::shared_ptr<TextBitmap> &bitmap)
{
    m_drawTarget = bitmap;
}

HRESULT textdevicecontext::clearTarget()
{
    // Without a selected surface there is nothing to clear, hence the failure; setDrawTarget has
    // to come first.
    return m_drawTarget ? m_drawTarget->clear() : E_FAIL;
}

HRESULT textdevicecontext::createSolidColorBrush(const QColor &color, QBrush &brush) const
{
    brush = QBrush(color);
    return S_OK;
}

HRESULT textdevicecontext::findSystemFamily(const QString &family, QString *installedName) const
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return E_FAIL;
    const QStringList installed = QFontDatabase().families();
    const QSet<QString> own = ownFamilies(m_fontCollection);
    QString found = installedFamily(installed, own, family);
    // A proprietary family (Arial, say) is installed under its free stand-in's name.
    if (found.isEmpty()) {
        const QString substitute = FontSubstitutes::freeFamily(family);
        // When the substitute is the same name, a second search would only repeat the first.
        if (substitute.compare(family, Qt::CaseInsensitive) != 0)
            found = installedFamily(installed, own, substitute);
    }
    if (found.isEmpty())
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    if (installedName)
        *installedName = found;
    return S_OK;
}

HRESULT textdevicecontext::createTextFormat(const QString &family, float size, std::unique_ptr<TextFormat> &format)
{
    QString installed;
    // A size of 128 at scale 0.5 and text scale 1 gives 64 pixels. The scales are read now, so
    // changing them later does not resize a format already made.
    const float pixels = size * m_scale * m_textScale;
    // Any failure of the search leads to the resource fonts, so this method itself reports success
    // whatever the family.
    if (SUCCEEDED(findSystemFamily(family, &installed))) {
        format = std::make_unique<TextFormat>(installed, TextFormat::SystemFonts, pixels);
        return S_OK;
    }
    // Not installed: the program's own fonts, and when they lack it too, the font database's
    // fallback for the name.
    QString resourceName = m_fontCollection.familyName(family);
    // A family we may not ship comes as a look-alike under another family name.
    if (resourceName.isEmpty())
        resourceName = m_fontCollection.familyName(FontSubstitutes::freeFamily(family));
    format =
        std::make_unique<TextFormat>(resourceName.isEmpty() ? family : resourceName, TextFormat::ResourceFonts, pixels);
    return S_OK;
}

HRESULT textdevicecontext::createTextLayout(const QString &text, const TextFormat &format, float maxWidth,
                                            float maxHeight, std::unique_ptr<TextLayout> &layout) const
{
    // A box smaller than its margins ends here: a 30 pixel wide surface with margins of 20 on both
    // sides gives 30 - 40 = -10. A width or height of exactly 0 is accepted.
    if (maxWidth < 0.0f || maxHeight < 0.0f)
        return E_INVALIDARG;
    layout = std::make_unique<TextLayout>(text, format, maxWidth, maxHeight);
    return S_OK;
}

HRESULT textdevicecontext::deviceContextSize(QSizeF &size) const
{
    // Having no draw target is no error but a size of 0 x 0, which becomes a negative box once a
    // caller subtracts its margins.
    size = m_drawTarget ? QSizeF(m_drawTarget->size()) : QSizeF(0.0, 0.0);
    return S_OK;
}

HRESULT textdevicecontext::drawTextLayout(TextDrawingContext *context, TextLayout *layout, float originX, float originY,
                                          bool clear)
{
    if (!context || !layout)
        return E_INVALIDARG;
    if (!m_drawTarget || !m_renderer)
        return E_FAIL;
    context->textDeviceContext = this;
    // Blurred glyphs are drawn only when a working surface was given.
    context->scratchImage = m_targetTexture ? &m_scratchImage : nullptr;

    // With clear the picture starts transparent; otherwise it must match the texture before glyphs
    // are painted over it.
    HRESULT hr = m_drawTarget->beginDraw(clear);
    if (FAILED(hr))
        return hr;
    {
        // The painter lives in its own block so that it has finished with the picture before
        // endDraw reads the pixels.
        QPainter painter(&m_drawTarget->image());
        if (!painter.isActive())
            return E_FAIL;
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.setWorldTransform(QTransform());
        context->painter = &painter;
        hr = layout->draw(context, m_renderer, originX, originY);
        // The context outlives this painter, so the pointer must not stay behind.
        context->painter = nullptr;
    }
    // The upload runs even when the layout failed to draw; the drawing's failure is then the one
    // returned.
    const HRESULT uploaded = m_drawTarget->endDraw();
    return FAILED(hr) ? hr : uploaded;
}

int textdevicecontext::dwriteTextAlignment(int position)
{
    // The column of the grid decides: position 6 is the right column and gives trailing, 8 is the
    // middle one and falls to the default.
    switch (position) {
    case 1:
    case 4:
    case 7:
        return TextFormat::AlignmentLeading;
    case 3:
    case 6:
    case 9:
        return TextFormat::AlignmentTrailing;
    default:
        return TextFormat::AlignmentCenter;
    }
}

int textdevicecontext::dwriteParagraphAlignment(int position)
{
    // The row decides here: 2 is in the top row and gives near, 8 in the bottom row gives far. The
    // middle row and values outside the grid share the last return.
    if (position >= 1 && position <= 3)
        return TextFormat::ParagraphNear;
    if (position >= 7 && position <= 9)
        return TextFormat::ParagraphFar;
    return TextFormat::ParagraphCenter;
}
