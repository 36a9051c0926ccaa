/*
 * Animates a stacked widget between two sizes while a picture page stands in for the real pages.
 * hideAnimated() and showAnimated() store both sizes and the final page, grab the picture and let
 * setUpTransition() bring it to the front; runAndWait() then blocks in a nested event loop.
 * Meanwhile each progress value reaches applyProgress(), and endTransition() finally releases the
 * size and removes the picture. As other code can call in during the wait, a counter and guarded
 * pointers tell the returning call whether the transition is still its own to end.
 */
#include "uilib/windows/cstack.h"

#include "uilib/anim/canimationprogress.h"
#include "uilib/anim/fuzzy.h"
#include "uilib/paint/paintprimitives.h"

#include <QEventLoop>
#include <QPainter>
#include <QPointer>

namespace {

constexpr int kTransitionMs = 250;
constexpr int kUnbounded = 16777215;

// The still picture of the page shown while the stack changes size.
class AnimationPage : public QWidget
{
public:
    AnimationPage(int side, const QPixmap &picture, QWidget *parent)
        : QWidget(parent)
        , m_side(side)
        , m_picture(picture)
    {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override { update(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        const double ratio = m_picture.devicePixelRatio();
        QRect target(0, 0, qRound(m_picture.width() / ratio), qRound(m_picture.height() / ratio));
        // QRect's bottom is its last row, hence the - 1. A picture 200 high in a page 60 high gets
        // its top at -140, so its lower 60 rows show.
        if (m_side == 1)
            target.moveBottom(height() - 1);
        else if (m_side == 2)
            target.moveRight(width() - 1);
        painter.drawPixmap(target, m_picture);
    }

private:
    double m_opacity = 1.0;
    int m_side = 2;
    QPixmap m_picture;
};

} // namespace

class CStack::Private
{
public:
    QPointer<AnimationPage> page;
    QPointer<CAnimationProgress> progress;
    // The sizes at progress 0 and at progress 1, for hiding and showing alike.
    QSize collapsed;
    QSize full;
    QSizePolicy savedPolicy;
    // What the running transition ends with; guarded, since a page may be deleted meanwhile.
    QPointer<QWidget> endPage;
    bool hideAtEnd = false;
    // Points to a loop on runAndWait()'s call stack and is set only while that call waits.
    QPointer<QEventLoop> wait;
    // Counts transitions, so that a call back from its wait knows whether another call completed it.
    quint64 transition = 0;
};

CStack::CStack(QWidget *parent)
    : QStackedWidget(parent)
    , d(new Private)
{
}

CStack::~CStack()
{
    // When the stack is deleted from inside its own wait, the loop has to end; runAndWait() then
    // finds its guard null and returns without touching d.
    if (d->wait)
        d->wait->quit();
    delete d;
}

bool CStack::isInTransition() const
{
    return bool(d->page);
}

CAnimationProgress *CStack::progressAnimation() const
{
    return d->progress;
}

QWidget *CStack::transitionPage() const
{
    return d->page;
}

QSize CStack::sizeHint() const
{
    return QStackedWidget::sizeHint();
}

QSize CStack::minimumSizeHint() const
{
    return QStackedWidget::minimumSizeHint();
}

// Both ends take the stored sizes exactly; between them the size is interpolated. From 0 x 300 to
// 200 x 300, a progress of 0.25 gives 50 x 300.
void CStack::applyProgress(double progress)
{
    if (d->page && !animfuzzy::equal(progress, d->page->opacity()))
        d->page->setOpacity(progress);
    if (animfuzzy::isZero(progress)) {
        setFixedSize(d->collapsed);
    } else if (animfuzzy::equal(progress, 1.0)) {
        setFixedSize(d->full);
    } else {
        const QSize delta = d->full - d->collapsed;
        setFixedSize(d->collapsed + QSize(qRound(progress * delta.width()), qRound(progress * delta.height())));
    }
}

void CStack::setUpTransition(int side, const QPixmap &picture)
{
    if (!d->progress) {
        d->progress =
            new CAnimationProgress(this, AnimationParams(QEasingCurve::OutCubic, kTransitionMs, QEasingCurve::InCubic,
                                                         kTransitionMs, QVariant(0.0), QVariant(1.0)));
        // A new animation rests at the end, so a first hide has a way to run back. It is moved
        // before the connection, so no size is applied yet.
        d->progress->jumpToEnd();
        connect(d->progress, &CAnimationProgress::progressChanged, this,
                [this](double progress) { applyProgress(progress); });
    }
    auto *page = new AnimationPage(side, picture, this);
    d->page = page;
    addWidget(page);
    setCurrentWidget(page);
    for (int i = 0; i < count(); ++i) {
        if (widget(i) != page)
            widget(i)->hide();
    }
}

void CStack::completeRunningTransition()
{
    if (!d->page)
        return;
    // The running call is inside its wait, which processes input: a second transition started from
    // there would otherwise interleave with it and remove its picture page twice.
    if (d->progress)
        d->progress->setPos(d->progress->pos(), false);
    // quit() only marks the loop to end. The waiting call resumes after the present one has
    // returned.
    if (d->wait)
        d->wait->quit();
    endTransition(d->endPage, d->hideAtEnd);
}

void CStack::runAndWait(bool forwards)
{
    // Suppose this call takes number 1. A second call made during the wait ends the transition
    // (2), starts its own (3) and ends that (4); the first then compares 4 with 1 and leaves
    // everything alone.
    const quint64 transition = ++d->transition;
    QPointer<CStack> self(this);
    if (forwards)
        d->progress->moveToEnd();
    else
        d->progress->moveToStart();
    if (!d->progress->isRunning()) {
        // Already where the movement ends (the first show): the stack takes that size at once.
        applyProgress(d->progress->progress());
    } else {
        QEventLoop loop;
        d->wait = &loop;
        connect(d->progress, &CAnimationProgress::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // A handler run by the loop may have deleted the stack, so this check comes before any
        // member is used.
        if (!self)
            return;
        d->wait = nullptr;
    }
    if (d->transition == transition && d->page)
        endTransition(d->endPage, d->hideAtEnd);
}

void CStack::hideAnimated(int side)
{
    completeRunningTransition();
    d->collapsed = (side == 2 || side == 4) ? QSize(0, height()) : QSize(width(), 0);
    d->full = size();
    d->savedPolicy = sizePolicy();
    setFixedSize(d->full);
    // Read before setUpTransition() makes the picture page the current one; the picture is grabbed
    // before that for the same reason.
    d->endPage = currentWidget();
    d->hideAtEnd = true;
    const QPixmap picture = grabWidgetPixmap(this);
    setUpTransition(side, picture);
    d->page->setOpacity(1.0);
    runAndWait(false);
}

void CStack::showAnimated(int side, QSize startSize, QWidget *page, QSize targetSize)
{
    completeRunningTransition();
    d->collapsed = startSize;
    d->full = targetSize;
    QPixmap picture;
    if (page) {
        // Laid out at its final size first, so that the picture matches the page that replaces it.
        page->resize(targetSize);
        picture = grabWidgetPixmap(page);
    }
    d->savedPolicy = sizePolicy();
    // Set before show(), so the stack does not flash up at another size.
    setFixedSize(startSize);
    d->endPage = page;
    d->hideAtEnd = false;
    setUpTransition(side, picture);
    d->page->setOpacity(0.0);
    show();
    runAndWait(true);
}

void CStack::endTransition(QWidget *page, bool hideStack)
{
    ++d->transition;
    if (hideStack)
        hide();
    for (int i = 0; i < count(); ++i) {
        if (widget(i) != page)
            widget(i)->hide();
    }
    if (page && indexOf(page) >= 0) {
        page->show();
        setCurrentWidget(page);
    }
    // Undoes setFixedSize(), which had pinned minimum and maximum; otherwise a layout could no
    // longer resize the stack.
    setMinimumSize(0, 0);
    setMaximumSize(kUnbounded, kUnbounded);
    setSizePolicy(d->savedPolicy);
    if (AnimationPage *picturePage = d->page) {
        d->page = nullptr;
        // removeWidget() only takes the page out of the stack and does not delete it, hence the
        // delete.
        removeWidget(picturePage);
        delete picturePage;
    }
    d->endPage = nullptr;
}
