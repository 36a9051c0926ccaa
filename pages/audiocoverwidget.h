#pragma once

#include "uilib/style/cdrawable.h"

#include <QColor>
#include <QWidget>

// The picture the preview shows for a single audio clip: the file's cover (or the thumbnail cache's
// placeholder) on the theme's cover background, kept at its own aspect in the middle of the widget.
// GUI thread only.
class AudioCoverWidget : public QWidget, public CDrawable
{
    Q_OBJECT

public:
    explicit AudioCoverWidget(QWidget *parent = nullptr);
    ~AudioCoverWidget() override;

    // An empty path shows nothing.
    void setFile(const QString &path);
    QString file() const { return m_path; }

    void applyStyle() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    QColor m_background;
};
