#pragma once

#include <QStackedWidget>

class CAnimationProgress;

// A stacked widget that collapses out of view and expands into view with an animation: while its
// size changes it shows a still picture of the page, fading it out or in. The calls return once the
// animation has ended; the event loop runs meanwhile, so input is handled. A transition asked for
// while one runs first completes the running one at once, so the two never interleave. GUI thread
// only.
class CStack : public QStackedWidget
{
public:
    explicit CStack(QWidget *parent = nullptr);
    ~CStack() override;

    // Side 2 and 4 collapse the width, any other the height; the picture stays anchored at the right
    // edge (side 2), the bottom edge (side 1) or the top-left corner.
    void hideAnimated(int side);
    void showAnimated(int side, QSize startSize, QWidget *page, QSize targetSize);

    bool isInTransition() const;
    // Null until the first transition.
    CAnimationProgress *progressAnimation() const;
    // The page that shows the picture during a transition, null outside one.
    QWidget *transitionPage() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    class Private;
    void setUpTransition(int side, const QPixmap &picture);
    void applyProgress(double progress);
    void runAndWait(bool forwards);
    void endTransition(QWidget *page, bool hideStack);
    void completeRunningTransition();

    Private *d = nullptr;
};
