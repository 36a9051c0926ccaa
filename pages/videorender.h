#pragma once

#include <QSharedPointer>
#include <QWidget>

class playercore;

// The picture of the preview: each repaint lets the player's engine paint its newest frame straight
// into the widget (no copy here). Holds the second strong reference to the engine besides the
// player's own. GUI thread only.
class videorender : public QWidget
{
    Q_OBJECT

public:
    explicit videorender(QWidget *parent = nullptr);
    ~videorender() override;

    void setPlayerCore(const QSharedPointer<playercore> &core);
    QSharedPointer<playercore> playerCore() const { return m_core; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSharedPointer<playercore> m_core;
};
