#pragma once

#include "uilib/widgets/cwidgetbase.h"

#include <QRect>

class AudioCoverWidget;
class QStackedWidget;
class videorender;

// The picture area of the preview player. It keeps the picture at the project's aspect ratio in the
// middle of whatever room it gets, with even sides as the engine's frames have, and stacks the engine's
// view and the cover of a single audio clip in that rectangle. A left click on the picture is reported.
// GUI thread only.
class RenderContainer : public CWidgetBase
{
    Q_OBJECT

public:
    RenderContainer(QWidget *parent, double aspect);
    ~RenderContainer() override;

    double aspect() const { return m_aspect; }
    void setAspect(double aspect);

    void showAudioCover(const QString &path);
    void showVideo();

    videorender *videoRender() const { return m_video; }
    AudioCoverWidget *audioCover() const { return m_cover; }
    // The rectangle the picture takes, in the container's coordinates.
    QRect renderGeometry() const;

public slots:
    void updateRender();

signals:
    void playerClicked();
    void renderGeometryChanged(QRect rc);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void updateGeometryOfStack();

    double m_aspect = 16.0 / 9.0;
    QStackedWidget *m_stack = nullptr;
    videorender *m_video = nullptr;
    AudioCoverWidget *m_cover = nullptr;
};
