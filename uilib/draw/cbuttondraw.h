/*
 * Extends the panel box with content and the state needed to place it. Next to the text, font,
 * icon and spacing settings it keeps cached text metrics and the resulting rectangles.
 * CPanelDraw::paintPanel() calls the virtual updateLayout(), so paint() reaches this class's
 * layout before the box is drawn. paint() covers the box alone; paintContent() is a separate call
 * that has to follow it, as a filled background would otherwise cover the content.
 */
#pragma once

#include "uilib/draw/cpaneldraw.h"
#include "uilib/paint/arrowgeometry.h"

#include <QFont>
#include <QRectF>
#include <QString>

class CIcon;

// The content of a button inside a panel box: an icon, a main text, an optional second text in its
// own font and colours, and an optional indicator glyph. Lays them out in the content rectangle,
// reports size hints and paints them in state colours.
class CButtonDraw : public CPanelDraw
{
public:
    explicit CButtonDraw(QWidget *widget);
    ~CButtonDraw() override;

    // The inherited hint counts only margins, borders and padding, so an override is needed for
    // the content to count.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void updateLayout() override;
    void geometryChanged() override;
    // Empty hooks: a subclass that wants to follow text changes overrides them and has no base
    // work to preserve.
    virtual void textChanged(const QString &text) { Q_UNUSED(text) }
    virtual void secondTextChanged(const QString &text) { Q_UNUSED(text) }

    void setText(const QString &text);
    void setSecondText(const QString &text);
    void setTextSeparator(QChar separator);
    void setFont(const QFont &font);
    void setSecondFont(const QFont &font);
    void setSecondFontSize(int pixelSize, int weight);
    void setAlignment(Qt::Alignment alignment);
    void setSpacing(int spacing);
    void setIcon(const QString &name);
    void setIconByName(const char *name);
    void setIconObject(CIcon *icon);
    void setIconPosition(int position);
    void setIconSize(const QSize &size);
    void setIconTinted(bool tinted);
    void setIconColors(const CStateColors &colors);
    void setTextColors(const CStateColors &colors);
    void setSecondTextColors(const CStateColors &colors);
    void setSecondTextPlacement(int placement);
    void setIndicatorGeometry(const ArrowGeometry &normal, const ArrowGeometry &checked);
    void setIndicatorColors(const CStateColors &colors);
    void invalidateTextMetrics();

    QString text() const { return m_text; }
    QString secondText() const { return m_secondText; }
    QFont font() const;
    QFont secondFont() const { return m_secondFont; }
    Qt::Alignment alignment() const { return m_alignment; }
    // Reports the horizontal gap only; the vertical one has no getter.
    int spacing() const { return m_horizontalSpacing; }
    CStateColors textColors() const { return m_textColors; }
    CIcon *icon() const { return m_icon; }
    bool hasIcon() const;
    bool hasIndicator() const;
    bool isTextElided() const { return m_textElided; }
    QRect iconRect();
    // Text rectangles are stored in floating point but handed out in whole numbers, so fractions
    // kept in m_textRect do not reach callers.
    QRect textRect();
    QRect secondTextRect();
    QRect indicatorRect();

    void paintContent(CPaintContext &context, const CAnimationWidget *animation);

private:
    struct TextMetrics
    {
        QSize size;
        QSize ellipsisSize;
        int capHeight = 0;
    };

    static bool isEmptyGeometry(const ArrowGeometry &geometry);
    static QSize geometryExtent(const ArrowGeometry &geometry);
    void splitText(QString text); // by value: it is often the current main text itself
    void changeGeometry();
    // Const because the const size hints depend on text measurements; it can store results only in
    // the mutable fields below.
    void updateMetrics() const;
    QSize iconExtent() const;
    QSize indicatorExtent() const;
    QSize contentSize(const QSize &main, const QSize &second) const;
    void layOutTexts(const QRect &content, bool iconSet, bool indicatorSet);
    void placeIconBesideCentredTexts(const QRect &content);
    void paintText(QPainter *painter, const QString &text, const QFont &font, const QColor &color, const QRectF &rect,
                   int width, int capHeight, double ratio);

    int m_horizontalSpacing = 0;
    int m_verticalSpacing = 0;
    CStateColors m_textColors;
    int m_iconPosition = 2;
    CIcon *m_icon = nullptr;
    bool m_iconTinted = false;
    QSize m_iconSize;
    bool m_iconColorsSet = false;
    CStateColors m_iconColors;
    QString m_text;
    QFont m_font;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    bool m_textElided = false;
    QString m_secondText;
    QFont m_secondFont;
    bool m_secondColorsSet = false;
    CStateColors m_secondTextColors;
    int m_secondTextPlacement = 2;
    QChar m_textSeparator;
    ArrowGeometry m_indicatorGeometry;
    ArrowGeometry m_checkedIndicatorGeometry;
    CStateColors m_indicatorColors;
    // Separate from the panel's own flag, which is private and is cleared by
    // CPanelDraw::updateLayout(); content placement needs a flag that outlives that call.
    bool m_buttonLayoutDirty = true;
    QRect m_iconRect;
    QRectF m_textRect;
    QRectF m_secondTextRect;
    QRect m_indicatorRect;
    // Covers both metrics at once: a change to either text or font makes the pair stale.
    mutable bool m_metricsValid = false;
    mutable TextMetrics m_mainMetrics;
    mutable TextMetrics m_secondMetrics;
};
