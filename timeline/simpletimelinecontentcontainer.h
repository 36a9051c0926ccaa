#pragma once

#include "foundation/time.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QString>
#include <QVector>
#include <QWidget>

// The content of the storyboard's scroll area: a vertical layout of the video row, the audio row and
// a spacer, with the position slider floating over it. It paints what lies behind and around the
// rows: the background, a time ruler with the time at every tile boundary and a tick under each, a
// separator at the right edge of the last tile and of every empty cell after it, the darker band of
// the audio row, and the hints that invite the user to drag files into an empty row. Lines fall on
// whole device pixels at any scale. GUI thread only.
class SimpleTimelineContentContainer : public QWidget
{
    Q_OBJECT

public:
    explicit SimpleTimelineContentContainer(QWidget *parent = nullptr);
    ~SimpleTimelineContentContainer() override;

    // The visible start of every video tile but the first, then the project's graphical duration; a
    // leading 0 is dropped.
    void setBoundaries(QVector<Time> boundaries);
    QVector<Time> boundaries() const { return m_boundaries; }
    // The ruler's labels fade out as a drop target comes up.
    void setDndActivateProgress(double progress);
    double rulerOpacity() const { return m_rulerOpacity; }
    void setLibraryEmpty(bool empty);
    void setVideoRowEmpty(bool empty);
    void setAudioRowEmpty(bool empty);
    void setPlacingAudio(bool placing);
    void setPlacingVisual(bool placing);

    void retranslate();
    void updateStyle();

    QString videoHintText() const { return m_videoHint; }
    QString audioHintText() const { return m_audioHint; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setFlag(bool &flag, bool value);
    void paintLabels(QPainter &painter, const QRectF &area, int first, int last, double x0, double pitch);
    void paintHint(QPainter &painter, const QRectF &area, const QString &text, const QFont &font, bool bubble);

    int m_spacing = 1;
    int m_tileWidth = 180;
    QMargins m_videoRowMargins = QMargins(16, 40, 32, 9);
    QMargins m_audioRowMargins = QMargins(16, 8, 32, 8);
    QColor m_background;
    int m_rulerLineY = 22;
    int m_tickEndY = 28;
    int m_rulerLineWidth = 1;
    QColor m_rulerLineColor;
    QColor m_textColor;
    QFont m_rulerFont;
    QVector<Time> m_boundaries;
    QColor m_separatorColor;
    int m_spacerHeight = 14;
    int m_audioBandHeight = 42;
    QColor m_audioBandColor;
    double m_rulerOpacity = 1.0;
    bool m_libraryEmpty = true;
    bool m_videoRowEmpty = true;
    bool m_placingAudio = false;
    QString m_audioHint;
    QFont m_audioHintFont;
    bool m_audioRowEmpty = true;
    bool m_placingVisual = false;
    QString m_videoHint;
    QColor m_bubbleColor;
    QFont m_videoHintFont;
    QMargins m_bubblePadding = QMargins(20, 20, 20, 20);
};
