#pragma once
// What a player's picture painted while it played, for the picture-against-sound cases: after each
// paint of the view, the wall time the paint began, the engine's clock before and after it, the frame
// the engine presented and whether the middle of that frame was white (the flash of flashbeep.h).
// GUI thread only.
#include "tests/support/flashbeep.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

class playercore;

namespace flashbeep {

class PaintLog : public QObject
{
public:
    using Paint = PaintedFrame;

    PaintLog(QWidget *view, playercore *core);
    ~PaintLog() override;

    std::vector<Paint> paints;
    // Paints are noted only while this is set; the view paints through the log either way.
    bool recording = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_view;
    playercore *m_core = nullptr;
    bool m_inPaint = false;
};

} // namespace flashbeep
