/*
 * Measures, lays out and paints a button's content: an icon, a main and a second text and an arrow
 * indicator, on top of what CPanelDraw does for the panel. Changes to a text or font drop the
 * cached text metrics, changes of shape or place go through changeGeometry, and changes of colour
 * end in appearanceChanged. updateLayout does the work lazily: metrics first, then the base
 * layout, then the four rectangles if they are marked stale. The rectangle getters and
 * paintContent call it before they read anything, while the size hints need the metrics alone.
 */
#include "uilib/draw/cbuttondraw.h"

#include "uilib/anim/canimationwidget.h"
#include "uilib/cicon.h"
#include "uilib/ciconrepo.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/paint/colorfunctions.h"
#include "uilib/paint/cpaintcontext.h"
#include "uilib/paint/paintprimitives.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Measured as the narrowest form of a text for minimumSizeHint. When a text is really cut,
// elidedText supplies the ellipsis that is drawn.
const QString kEllipsis = QStringLiteral("...");

// An empty text gives a default QSize, which is invalid (-1 by -1), so contentSize can tell an
// absent text from a measured one.
QSize countedSize(const QString &text, const QSize &size)
{
    return text.isEmpty() ? QSize() : size;
}

} // namespace

CButtonDraw::CButtonDraw(QWidget *widget)
    : CPanelDraw(widget)
{
}

CButtonDraw::~CButtonDraw() = default;

// Margins count as well: an arrow of size 0 by 0 with margins of 4 on every side takes up 8 by 8
// and is not empty. A zero width or height in total is enough to make it empty.
bool CButtonDraw::isEmptyGeometry(const ArrowGeometry &geometry)
{
    return geometryExtent(geometry).isEmpty();
}

QSize CButtonDraw::geometryExtent(const ArrowGeometry &geometry)
{
    return QSize(geometry.size.width() + geometry.margins.left() + geometry.margins.right(),
                 geometry.size.height() + geometry.margins.top() + geometry.margins.bottom());
}

void CButtonDraw::changeGeometry()
{
    invalidateContent();
    invalidateGeometry();
}

// Only marks the rectangles as stale; updateLayout computes them when they are next needed, so
// several changes in a row cost one layout.
void CButtonDraw::geometryChanged()
{
    m_buttonLayoutDirty = true;
    CPanelDraw::geometryChanged();
}

// The text is taken by value on purpose: setTextSeparator passes m_text itself, and through a
// reference the assignment to m_text would cut off the tail before the second text is taken from
// it. Only the first separator splits: with '|', "A|B|C" gives "A" and "B|C". Without a separator
// set, the second text is left alone; with one set but not found in the text, it is cleared.
void CButtonDraw::splitText(QString text)
{
    const int at = m_textSeparator.isNull() ? -1 : text.indexOf(m_textSeparator);
    if (m_textSeparator.isNull()) {
        m_text = text;
    } else if (at < 0) {
        m_text = text;
        m_secondText.clear();
    } else {
        m_text = text.left(at);
        m_secondText = text.mid(at + 1);
    }
}

void CButtonDraw::setText(const QString &text)
{
    if (text == m_text)
        return;
    splitText(text);
    invalidateTextMetrics();
    // Reports only the part in front of the separator, not the text that was passed in.
    textChanged(m_text);
}

void CButtonDraw::setSecondText(const QString &text)
{
    if (text == m_secondText)
        return;
    m_secondText = text;
    invalidateTextMetrics();
    secondTextChanged(m_secondText);
}

void CButtonDraw::setTextSeparator(QChar separator)
{
    if (separator == m_textSeparator)
        return;
    m_textSeparator = separator;
    // A text set before the separator is split now, so the two setters can be called in either
    // order. Parts split by an earlier separator are not joined again.
    if (!separator.isNull() && m_text.contains(separator)) {
        splitText(m_text);
        // Only the flag is reset here, since changeGeometry follows below in any case.
        m_metricsValid = false;
        textChanged(m_text);
    }
    changeGeometry();
}

void CButtonDraw::setFont(const QFont &font)
{
    // With a widget the font lives in the widget, and font() reads it from there; m_font serves
    // only a drawer without one.
    if (QWidget *host = widget()) {
        // Equal fonts are not enough to return early. A font merely inherited from the parent may
        // match now and change later, so it is set explicitly unless that was done before.
        if (host->testAttribute(Qt::WA_SetFont) && host->font() == font)
            return;
        host->setFont(font);
    } else {
        if (m_font == font)
            return;
        m_font = font;
    }
    invalidateTextMetrics();
}

void CButtonDraw::setSecondFont(const QFont &font)
{
    if (m_secondFont == font)
        return;
    m_secondFont = font;
    invalidateTextMetrics();
}

void CButtonDraw::setSecondFontSize(int pixelSize, int weight)
{
    setSecondFont(makeFont(pixelSize, weight, QStringLiteral("Tahoma")));
}

void CButtonDraw::setAlignment(Qt::Alignment alignment)
{
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    changeGeometry();
}

void CButtonDraw::setSpacing(int spacing)
{
    if (m_horizontalSpacing == spacing && m_verticalSpacing == spacing)
        return;
    m_horizontalSpacing = spacing;
    m_verticalSpacing = spacing;
    changeGeometry();
}

void CButtonDraw::setIcon(const QString &name)
{
    setIconObject(CIconRepo::instance().icon(name));
}

void CButtonDraw::setIconByName(const char *name)
{
    setIconObject(CIconRepo::instance().iconByName(name));
}

// Null is accepted and means no icon, because hasIcon tests the pointer first.
void CButtonDraw::setIconObject(CIcon *icon)
{
    m_icon = icon;
    changeGeometry();
}

// With 2 the texts make room on their left and with 4 on their right. Any value other than 4 puts
// an icon that has company at the left edge, but only 2 and 4 move the texts aside.
void CButtonDraw::setIconPosition(int position)
{
    if (m_iconPosition == position)
        return;
    m_iconPosition = position;
    changeGeometry();
}

void CButtonDraw::setIconSize(const QSize &size)
{
    if (m_iconSize == size)
        return;
    m_iconSize = size;
    changeGeometry();
}

void CButtonDraw::setIconTinted(bool tinted)
{
    if (m_iconTinted == tinted)
        return;
    m_iconTinted = tinted;
    invalidateContent(tinted);
    appearanceChanged();
}

void CButtonDraw::setIconColors(const CStateColors &colors)
{
    // The flag matters as well as the value: a first call with colours equal to the default ones
    // must still switch the icon from the main text's colour to its own.
    if (m_iconColorsSet && m_iconColors == colors)
        return;
    m_iconColors = colors;
    m_iconColorsSet = true;
    // Colours of its own take effect only on a tinted icon, so setting them turns tinting on.
    if (!m_iconTinted) {
        m_iconTinted = true;
        invalidateContent(true);
    }
    appearanceChanged();
}

void CButtonDraw::setTextColors(const CStateColors &colors)
{
    if (m_textColors == colors)
        return;
    m_textColors = colors;
    appearanceChanged();
}

void CButtonDraw::setSecondTextColors(const CStateColors &colors)
{
    // Until this setter has been called, the second text is painted in the main text's colour.
    if (m_secondColorsSet && m_secondTextColors == colors)
        return;
    m_secondTextColors = colors;
    m_secondColorsSet = true;
    appearanceChanged();
}

// 1 puts the second text to the right of the main one on the same row; any other value puts it
// underneath.
void CButtonDraw::setSecondTextPlacement(int placement)
{
    if (m_secondTextPlacement == placement)
        return;
    m_secondTextPlacement = placement;
    changeGeometry();
}

void CButtonDraw::setIndicatorGeometry(const ArrowGeometry &normal, const ArrowGeometry &checked)
{
    // The line width is a painting detail and moves nothing.
    auto sameShape = [](const ArrowGeometry &a, const ArrowGeometry &b) {
        return a.size == b.size && a.margins == b.margins && a.direction == b.direction;
    };
    if (sameShape(m_indicatorGeometry, normal) && sameShape(m_checkedIndicatorGeometry, checked))
        return;
    m_indicatorGeometry = normal;
    m_checkedIndicatorGeometry = checked;
    changeGeometry();
}

void CButtonDraw::setIndicatorColors(const CStateColors &colors)
{
    if (m_indicatorColors == colors)
        return;
    m_indicatorColors = colors;
    appearanceChanged();
}

void CButtonDraw::invalidateTextMetrics()
{
    m_metricsValid = false;
    changeGeometry();
}

QFont CButtonDraw::font() const
{
    if (QWidget *host = widget())
        return host->font();
    return m_font;
}

bool CButtonDraw::hasIcon() const
{
    return m_icon && m_icon->isValid();
}

bool CButtonDraw::hasIndicator() const
{
    return !isEmptyGeometry(m_indicatorGeometry) || !isEmptyGeometry(m_checkedIndicatorGeometry);
}

void CButtonDraw::updateMetrics() const
{
    if (m_metricsValid)
        return;
    m_mainMetrics = TextMetrics();
    m_secondMetrics = TextMetrics();
    // Set before the early returns, so that empty texts count as measured too and are not looked
    // at again.
    m_metricsValid = true;
    if (m_text.isEmpty() && m_secondText.isEmpty())
        return;
    const QFont mainFont = font();
    const QFontMetrics main(mainFont);
    if (!m_text.isEmpty()) {
        m_mainMetrics.size = main.size(0, m_text);
        m_mainMetrics.ellipsisSize = main.size(0, kEllipsis);
        m_mainMetrics.capHeight = main.capHeight();
    }
    if (m_secondText.isEmpty())
        return;
    const bool sameFont = m_secondFont == mainFont;
    const QFontMetrics second(sameFont ? mainFont : m_secondFont);
    m_secondMetrics.size = second.size(0, m_secondText);
    // The main text's figures can be reused only if it was measured; with an empty main text they
    // are still blank, even when the fonts are the same.
    if (sameFont && !m_text.isEmpty()) {
        m_secondMetrics.ellipsisSize = m_mainMetrics.ellipsisSize;
        m_secondMetrics.capHeight = m_mainMetrics.capHeight;
    } else {
        m_secondMetrics.ellipsisSize = second.size(0, kEllipsis);
        m_secondMetrics.capHeight = second.capHeight();
    }
}

// Call only after hasIcon() has returned true: without an explicit size the icon pointer is
// followed.
QSize CButtonDraw::iconExtent() const
{
    return m_iconSize.isValid() ? m_iconSize : m_icon->defaultSize();
}

// Takes the larger of the two states in each direction, so that checking the button does not shift
// the texts.
QSize CButtonDraw::indicatorExtent() const
{
    return geometryExtent(m_indicatorGeometry).expandedTo(geometryExtent(m_checkedIndicatorGeometry));
}

void CButtonDraw::updateLayout()
{
    // The metrics have to be ready first, as layOutTexts takes the text sizes from them. The base
    // layout likewise runs before contentRect() is read.
    updateMetrics();
    CPanelDraw::updateLayout();
    if (!m_buttonLayoutDirty)
        return;
    const QRect content = contentRect();
    m_iconRect = QRect();
    m_textRect = QRectF();
    m_secondTextRect = QRectF();
    m_indicatorRect = QRect();
    // The rectangles are left empty, so nothing of the content is painted, and the stale mark
    // stays set, so the next call tries again.
    if (!content.isValid())
        return;
    const bool iconSet = hasIcon();
    const bool textSet = !m_text.isEmpty();
    const bool secondSet = !m_secondText.isEmpty();
    const bool indicatorSet = hasIndicator();
    if (iconSet) {
        // An icon on its own is centred whatever m_alignment says; with any other element beside
        // it, it goes to an edge.
        Qt::Alignment alignment = Qt::AlignCenter;
        if (textSet || secondSet || indicatorSet)
            alignment = (m_iconPosition == 4 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        m_iconRect = alignRect(alignment, content, iconExtent(), true);
    }
    if (indicatorSet)
        m_indicatorRect = alignRect(Qt::AlignRight | Qt::AlignVCenter, content, indicatorExtent(), true);
    if (textSet || secondSet) {
        // The icon stands at the edge at this point because the texts need its width to make room.
        // Only when centred texts have their final place can it be pulled in next to them.
        layOutTexts(content, iconSet, indicatorSet);
        if (iconSet && (m_alignment & Qt::AlignHCenter))
            placeIconBesideCentredTexts(content);
    }
    m_buttonLayoutDirty = false;
}

// Takes the room of the icon and the indicator off the content first. With a content 100 wide, an
// icon of 16 at position 2, an indicator of 10 and a spacing of 4, the texts lose 20 on the left
// and 14 on the right and keep 66.
void CButtonDraw::layOutTexts(const QRect &content, bool iconSet, bool indicatorSet)
{
    const double hs = m_horizontalSpacing;
    QRectF area(content);
    if (iconSet && m_iconPosition == 2)
        area.setLeft(area.left() + m_iconRect.width() + hs);
    if (iconSet && m_iconPosition == 4)
        area.setRight(area.right() - m_iconRect.width() - hs);
    if (indicatorSet)
        area.setRight(area.right() - m_indicatorRect.width() - hs);

    const QSizeF main = m_mainMetrics.size;
    const QSizeF second = m_secondMetrics.size;
    if (m_secondText.isEmpty()) {
        m_textRect = alignRectF(m_alignment, area, main, true);
        return;
    }
    if (m_text.isEmpty()) {
        m_secondTextRect = alignRectF(m_alignment, area, second, true);
        return;
    }
    const Qt::Alignment horizontal = m_alignment & Qt::AlignHorizontal_Mask;
    const Qt::Alignment vertical = m_alignment & Qt::AlignVertical_Mask;
    if (m_secondTextPlacement == 1) {
        if (m_alignment & Qt::AlignHCenter) {
            // A pair wider than the area grows out of it evenly on both sides.
            const double d = area.width() - main.width() - second.width() - hs;
            // Narrows the area to exactly the pair. In a width of 100 with texts of 40 and 30 and
            // a spacing of 4, d is 26, so 13 goes from each side and 74 remains. In a width of 50,
            // d is -24 and the area grows by 12 on each side to the same 74.
            area.adjust(d / 2, 0, -d / 2, 0);
        }
        // The second text takes the right end first, and the main text is then aligned in what is
        // left of it, less the spacing.
        m_secondTextRect = alignRectF(vertical | Qt::AlignRight, area, second, true);
        area.setRight(m_secondTextRect.left() - hs);
        m_textRect = alignRectF(m_alignment, area, main, true);
        return;
    }
    QRectF upper = area;
    // Centres the stacked pair as one block, whatever the vertical alignment. In a height of 40
    // with texts 16 and 12 high, (40 + 12 - 16) / 2 takes 18 off the bottom: the main text spans 6
    // to 22 and the second 22 to 34, with 6 free above and below.
    upper.setBottom(area.bottom() - (area.height() + second.height() - main.height()) / 2);
    m_textRect = alignRectF(horizontal | Qt::AlignBottom, upper, main, true);
    QRectF lower = area;
    lower.setTop(m_textRect.bottom());
    m_secondTextRect = alignRectF(horizontal | Qt::AlignTop, lower, second, true);
}

// Looks for the outermost edge of the texts on the icon's side and moves the icon towards it, but
// never further out than it already is, so crowded texts leave it at the edge.
void CButtonDraw::placeIconBesideCentredTexts(const QRect &content)
{
    const int hs = m_horizontalSpacing;
    if (m_iconPosition == 2) {
        double t = content.right();
        if (!m_textRect.isNull())
            t = std::min(t, m_textRect.left());
        if (!m_secondTextRect.isNull())
            t = std::min(t, m_secondTextRect.left());
        // QRect's right() is the last pixel inside, hence the -1: with the texts starting at 60
        // and a spacing of 4, the icon's last pixel becomes 55 and the gap starts at 56.
        if (t - hs > m_iconRect.right())
            m_iconRect.moveRight(int(nearestPixel(t - hs)) - 1);
    } else if (m_iconPosition == 4) {
        double t = content.left();
        if (!m_textRect.isNull())
            t = std::max(t, m_textRect.right());
        if (!m_secondTextRect.isNull())
            t = std::max(t, m_secondTextRect.right());
        // Here the rightmost text edge counts: at 40 with a spacing of 4, an icon standing beyond
        // 44 moves its left side to 45.
        if (t + hs < m_iconRect.left())
            m_iconRect.moveLeft(int(nearestPixel(t + hs)) + 1);
    }
}

// The text sizes come in as arguments, so the same sum serves the full texts and their ellipses.
// Whether a text counts is still decided by the stored text, not by the size passed in.
QSize CButtonDraw::contentSize(const QSize &mainSize, const QSize &secondSize) const
{
    const bool iconSet = hasIcon();
    const QSize main = countedSize(m_text, mainSize);
    const QSize second = countedSize(m_secondText, secondSize);
    int width = iconSet ? iconExtent().width() : 0;
    int height = iconSet ? std::max(iconExtent().height(), 0) : 0;
    const bool textBlock = main.isValid() || second.isValid();
    if (textBlock) {
        const int mainWidth = main.isValid() ? main.width() : 0;
        const int secondWidth = second.isValid() ? second.width() : 0;
        const int mainHeight = main.isValid() ? main.height() : 0;
        const int secondHeight = second.isValid() ? second.height() : 0;
        if (m_secondTextPlacement == 1) {
            width += mainWidth + secondWidth;
            height = std::max({height, mainHeight, secondHeight});
        } else {
            width += std::max(mainWidth, secondWidth);
            height = std::max(height, mainHeight + secondHeight);
        }
    }
    const bool indicatorSet = hasIndicator();
    // Both texts together count as one element. An icon of 16, texts of 40 and an indicator of 10
    // with a spacing of 4 make three elements and two gaps: 16 + 40 + 10 + 8 = 74.
    const int elements = int(iconSet) + int(textBlock) + int(indicatorSet);
    if (elements > 1)
        width += m_horizontalSpacing * (elements - 1);
    // Texts side by side have one more gap between them, which the count of elements does not
    // include.
    if (m_secondTextPlacement == 1 && main.isValid() && second.isValid())
        width += m_horizontalSpacing;
    if (indicatorSet) {
        const QSize indicator = indicatorExtent();
        width += indicator.width();
        height = std::max(height, indicator.height());
    }
    return QSize(width, height);
}

QSize CButtonDraw::sizeHint() const
{
    updateMetrics();
    return CPanelDraw::sizeHint() + contentSize(m_mainMetrics.size, m_secondMetrics.size);
}

QSize CButtonDraw::minimumSizeHint() const
{
    updateMetrics();
    QWidget *host = widget();
    // Only a widget whose horizontal policy may shrink, such as Preferred, can go down to the
    // width of the ellipses. With Fixed or Minimum, or without a widget, the full texts are the
    // minimum.
    const bool shrinkable = host && (host->sizePolicy().horizontalPolicy() & QSizePolicy::ShrinkFlag);
    if (!shrinkable)
        return CPanelDraw::sizeHint() + contentSize(m_mainMetrics.size, m_secondMetrics.size);
    return CPanelDraw::sizeHint() + contentSize(m_mainMetrics.ellipsisSize, m_secondMetrics.ellipsisSize);
}

QRect CButtonDraw::iconRect()
{
    updateLayout();
    return m_iconRect;
}

QRect CButtonDraw::textRect()
{
    updateLayout();
    // The layout keeps fractions; callers get the smallest whole-number rectangle that encloses
    // the text's, which can be slightly larger.
    return m_textRect.toAlignedRect();
}

QRect CButtonDraw::secondTextRect()
{
    updateLayout();
    return m_secondTextRect.toAlignedRect();
}

QRect CButtonDraw::indicatorRect()
{
    updateLayout();
    return m_indicatorRect;
}

void CButtonDraw::paintContent(CPaintContext &context, const CAnimationWidget *animation)
{
    updateLayout();
    QPainter *painter = context.painter();
    const bool iconValid = hasIcon();
    // The main colour is worked out only if something will use it: the main text, a second text
    // without its own colours, or an icon without its own.
    const bool mainColorNeeded =
        !m_text.isEmpty() || (!m_secondText.isEmpty() && !m_secondColorsSet) || (iconValid && !m_iconColorsSet);
    const QColor mainColor = mainColorNeeded ? stateColor(m_textColors, animation) : QColor();
    const QColor secondColor =
        (m_secondColorsSet && !m_secondText.isEmpty()) ? stateColor(m_secondTextColors, animation) : mainColor;

    if (iconValid && m_iconRect.isValid()) {
        const QColor iconColor = m_iconColorsSet ? stateColor(m_iconColors, animation) : mainColor;
        if (iconColor.alpha() > 0) {
            QColor tint;
            if (m_iconTinted) {
                tint = iconColor;
                // The colour's alpha goes into the painter's opacity instead, so it also fades an
                // untinted icon; left in the tint as well, it would be applied twice.
                tint.setAlpha(255);
            }
            const double opacity = painter->opacity();
            painter->setOpacity(opacity * iconColor.alphaF());
            m_icon->paintAnimated(painter, m_iconRect, Qt::AlignCenter, m_iconRect.size(), tint, animation);
            // Put back at once, or the texts and the indicator would fade along with the icon.
            painter->setOpacity(opacity);
        }
    }
    const QColor indicatorColor = hasIndicator() ? stateColor(m_indicatorColors, animation) : QColor();

    // Tells about the latest painting only: it starts false each time, and paintText sets it if
    // either text had to be cut.
    m_textElided = false;
    if (m_textRect.isValid() || m_secondTextRect.isValid()) {
        const double ratio = context.devicePixelRatio();
        // paintText changes the font and the pen, which must not carry over to the indicator or to
        // later painting.
        painter->save();
        if (m_textRect.isValid())
            paintText(painter, m_text, font(), mainColor, m_textRect, m_mainMetrics.size.width(),
                      m_mainMetrics.capHeight, ratio);
        if (m_secondTextRect.isValid())
            paintText(painter, m_secondText, m_secondFont, secondColor, m_secondTextRect, m_secondMetrics.size.width(),
                      m_secondMetrics.capHeight, ratio);
        painter->restore();
    }

    if (m_indicatorRect.isValid()) {
        const QRectF rect = snapRectToPixels(context.devicePixelRatio(), QRectF(m_indicatorRect));
        const bool checked = animation && animation->isChecked();
        // Without a checked shape of its own, a checked button keeps the normal arrow. A null
        // animation counts as unchecked.
        const ArrowGeometry &geometry = (checked && !isEmptyGeometry(m_checkedIndicatorGeometry))
                                            ? m_checkedIndicatorGeometry
                                            : m_indicatorGeometry;
        drawArrow(painter, rect, indicatorColor, geometry);
    }
}

// width is the full measured width of the text, against which the room in rect is compared. With a
// capHeight of 10 and the middle of rect at 15, the baseline lands at 20 and capitals reach from
// 10 to 20.
void CButtonDraw::paintText(QPainter *painter, const QString &text, const QFont &font, const QColor &color,
                            const QRectF &rect, int width, int capHeight, double ratio)
{
    painter->setFont(font);
    // The painter may resolve the font it is given against its device, so the pixel size is
    // checked and set again. A font sized in points has a pixelSize() of -1 and is left as it is.
    if (font.pixelSize() > 0 && painter->font().pixelSize() != font.pixelSize()) {
        QFont sized = painter->font();
        sized.setPixelSize(font.pixelSize());
        painter->setFont(sized);
    }
    // The pen is a whole number of device pixels wide: at a ratio of 1.25 it is 1 / 1.25 = 0.8
    // units, which is one device pixel.
    painter->setPen(QPen(color, nearestPixel(ratio) / ratio, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    QString shown = text;
    // The room is rounded down, so 57.6 allows 57 and the shortened text does not run past the
    // rectangle.
    if (rect.width() < width) {
        shown = QFontMetrics(painter->font()).elidedText(text, Qt::ElideRight, int(std::floor(rect.width())));
        m_textElided = true;
    }
    // Capital letters sit centred on the rectangle's middle.
    painter->drawText(QPointF(rect.left(), rect.center().y() + capHeight / 2.0), shown);
}
