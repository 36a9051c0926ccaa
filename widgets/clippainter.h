#pragma once

#include "foundation/time.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QList>
#include <QMargins>
#include <QModelIndex>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

class QAbstractItemView;

// The toolkit every picture tile is drawn with (library items, project tiles, timeline clips): the
// tile fonts, colours and metrics taken from the theme, and the small pixmaps tiles are made of:
// name and duration labels, the placeholder of a missing file, elided text, the thumbnail of a
// library item and the picture under the cursor while library items are dragged.
//
// Every pixmap is made at the painter's device pixel ratio (the logical size times the ratio,
// rounded) and starts transparent. The owner calls updateStyle after construction and when the theme
// changes, retranslate when the language does. GUI thread only.
class ClipPainter
{
public:
    ClipPainter();
    virtual ~ClipPainter();
    ClipPainter(const ClipPainter &) = delete;
    ClipPainter &operator=(const ClipPainter &) = delete;

    virtual void updateStyle();
    virtual void retranslate();

    // Returns the previous ratio.
    double setDevicePixelRatio(double ratio);
    double devicePixelRatio() const { return m_devicePixelRatio; }
    QString missingFileText() const { return m_missingFileText; }
    int tileCornerRadius() const { return m_tileCornerRadius; }

    // A rounded label: the text (elided to the size's width less the padding when the size is not
    // empty) on a fill with an optional outline. The six-argument form pads with the label padding.
    QPixmap drawLabelPixmap(const QColor &fill, const QColor &pen, const QColor &textColor, int radius,
                            const QString &text, const QSize &size) const;
    QPixmap drawLabelPixmap(const QColor &fill, const QColor &pen, const QColor &textColor, int radius,
                            const QString &text, const QSize &size, const QMargins &padding) const;
    QPixmap nameLabel(const QString &text, const QSize &size) const;
    // The time as the format writes it, or rounded to the second when the format is empty.
    QPixmap durationLabel(const Time &time, const QString &format = QString()) const;
    // The tile shown for a file that went missing, with the text in a box in its middle.
    QPixmap drawPlaceholder(const QSize &size, const QString &text) const;
    // The text alone in the label font and colour, elided to the size's width when it is not empty.
    QPixmap textPixmap(const QString &text, const QSize &size, QRect *boundingRect = nullptr) const;
    // The picture of a media-library item; isPicture turns false when a placeholder came back.
    QPixmap thumbnailForIndex(const QSize &size, const QModelIndex &index, bool *isPicture = nullptr) const;
    // Up to three stacked tiles of the dragged items with a badge of their count, at the view's ratio.
    // The view's delegate must be a panel (its frame gives the tiles' borders and colours).
    QPixmap dragPixmap(QAbstractItemView *view, const QModelIndexList &indexes);
    QPixmap blankPixmap(const QSize &size) const;

protected:
    // The theme's values, as updateStyle last read them.
    int m_tileCornerRadius = 0;
    QMargins m_labelPadding;
    QColor m_labelFillColor;
    QColor m_labelTextColor;
    QFont m_labelFont;
    int m_labelCornerRadius = 0;
    QColor m_placeholderColor;
    double m_placeholderOpacity = 0;
    int m_placeholderOutlineWidth = 0;
    QMargins m_placeholderTextPadding;
    QColor m_placeholderTextBoxColor;
    QColor m_placeholderTextColor;
    QFont m_placeholderFont;
    int m_placeholderTextBoxRadius = 0;
    QString m_missingFileText;
    QFont m_smallTitleFont;
    QFont m_effectTitleFont;

private:
    QPixmap iconPicture(const QSize &size, const QModelIndex &index, bool *isPicture) const;
    QFont effectTitleFont(int width, const QString &title) const;
    void writeEffectTitle(QPixmap &picture, const QSize &size, const QString &title) const;
    QPixmap dragTile(QAbstractItemView *view, const QModelIndex &index, double viewRatio);

    double m_devicePixelRatio = 1.0;
};

// The pixmap turned about its centre by the angle, on a transparent pixmap just large enough for it,
// at the same device pixel ratio.
QPixmap rotatedPixmap(const QPixmap &pixmap, double degrees);
