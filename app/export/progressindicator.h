#pragma once

#include "uilib/widgets/cwidgetbase.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QTime>

class IExportDialogHost;

// The export's round progress display: a ring whose bright arc grows clockwise from twelve o'clock,
// and inside it the percentage, "Осталось времени" and the time left, or one state text while the
// export is paused or being cancelled. While it is visible the taskbar shows the export's progress.
// The export dialog writes the flags and numbers and repaints. GUI thread only.
class ProgressIndicator : public CWidgetBase
{
public:
    explicit ProgressIndicator(IExportDialogHost *host, QWidget *parent = nullptr);

    // Milliseconds left; repaints when it changed.
    void setTimeLeft(qlonglong milliseconds);
    // Re-fits the state texts' fonts after a text change.
    void fitPausedFont();
    void fitCancelingFont();

    bool canceling = false;
    bool paused = false;
    // The export's length in 100-ns ticks.
    quint64 total = 0;
    // 0 to 1.
    double progress = 0.0;
    // Null until the first estimate.
    QTime timeLeft;
    QString timeLeftLabel;
    QString estimatingText;
    QString pausedText;
    QString cancelingText;

    int ringWidth() const { return m_ringWidth; }
    QColor doneColor() const { return m_doneColor; }
    QColor restColor() const { return m_restColor; }
    QColor textColor() const { return m_textColor; }
    // The third line as it is drawn.
    QString timeText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void initAppearance();
    QFont fittedFont(const QString &text) const;
    void drawStateText(QPainter &painter, const QString &text, const QFont &font);
    void drawNumbers(QPainter &painter);

    int m_ringWidth = 1;
    QSize m_ringSize;
    QColor m_doneColor;
    QColor m_restColor;
    QColor m_textColor;
    QFont m_percentFont;
    QFont m_labelFont;
    QFont m_timeFont;
    QFont m_cancelingFont;
    QFont m_pausedFont;
};
