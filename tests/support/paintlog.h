#pragma once
// What a player's picture painted while it played, for the picture-against-sound cases: after each
// paint of the view, the wall time the paint began, the engine's clock before and after it, the frame
// the engine presented and whether the middle of that frame was white (the flash of flashbeep.h).
// A widget paints into its window's backing store, which goes to the X server only once every dirty
// widget of the window has painted: the wall time that hand-over ended is noted beside each paint it
// carried (what a user can see first). GUI thread only.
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
    bool paintView(QEvent *event);
    bool updateWindow(QEvent *event);

    QPointer<QWidget> m_view;
    QPointer<QWidget> m_window;
    playercore *m_core = nullptr;
    bool m_inPaint = false;
    bool m_inUpdate = false;
    // The paints the window has not handed over yet start here.
    size_t m_unshown = 0;
};

} // namespace flashbeep
