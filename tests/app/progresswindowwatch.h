#pragma once
// A watch over the progress window for the cases that hold a long job and read when the window came
// and went. Header only.
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

#include <functional>

namespace apptest {

// Times, on its own clock, when the progress window appears and goes; the first appearance runs a
// callback (the case lets the held load go on then).
class ProgressWindowWatch : public QObject
{
public:
    explicit ProgressWindowWatch(std::function<void()> onFirstShow)
        : m_onFirstShow(std::move(onFirstShow))
    {
        m_clock.start();
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show && shownAt < 0) {
            shownAt = m_clock.elapsed();
            m_onFirstShow();
        }
        if (event->type() == QEvent::Hide && shownAt >= 0 && hiddenAt < 0)
            hiddenAt = m_clock.elapsed();
        return false;
    }
    qint64 shownAt = -1;
    qint64 hiddenAt = -1;

private:
    QElapsedTimer m_clock;
    std::function<void()> m_onFirstShow;
};

} // namespace apptest
