/*
 * Drives CStack's animated show and hide inside a visible host widget and checks the state they
 * leave behind. Both calls are expected to return only when the transition is over, so what
 * happens midway has to be caught by signal connections or timers set up before the call. The
 * cases share one stack with one page, and they finish by checking that nothing temporary is left
 * on the stack.
 */
#include "uilib/anim/canimationprogress.h"
#include "uilib/windows/cstack.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Equal to Qt's QWIDGETSIZE_MAX, the maximum a widget has while no limit is set.
constexpr int kUnbounded = 16777215;

// A transition narrows the stack through its maximum size, so a limit or size policy left over
// would keep a later layout from resizing it.
void expectSettled(const CStack &stack, const QSizePolicy &policy)
{
    EXPECT_EQ(stack.maximumSize(), QSize(kUnbounded, kUnbounded));
    EXPECT_EQ(stack.minimumSize(), QSize(0, 0));
    EXPECT_EQ(stack.sizePolicy(), policy);
    EXPECT_EQ(stack.transitionPage(), nullptr);
    EXPECT_FALSE(stack.isInTransition());
}

} // namespace

class WindowStack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_host.resize(600, 400);
        m_stack = new CStack(&m_host);
        m_stack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        // Made without a parent; addWidget hands it to the stack, which goes with m_host.
        m_page = new QWidget;
        m_page->setStyleSheet(QStringLiteral("background: #458BCF"));
        m_stack->addWidget(m_page);
        m_stack->setGeometry(0, 0, 200, 300);
        m_host.show();
    }

    QWidget m_host;
    CStack *m_stack = nullptr;
    // Turns null if the page is deleted, which lets a case check that a transition did not destroy
    // it.
    QPointer<QWidget> m_page;
    const QSizePolicy m_policy{QSizePolicy::Preferred, QSizePolicy::Expanding};
};

TEST_F(WindowStack, FirstShowCompletesAtOnceLaterOnesAnimate)
{
    m_stack->hide();
    m_stack->showAnimated(2, QSize(0, 300), m_page, QSize(200, 300));
    ASSERT_NE(m_stack->progressAnimation(), nullptr);
    EXPECT_TRUE(m_stack->isVisible());
    EXPECT_EQ(m_stack->currentWidget(), m_page);
    EXPECT_EQ(m_stack->count(), 1);
    expectSettled(*m_stack, m_policy);

    QSignalSpy progress(m_stack->progressAnimation(), &CAnimationProgress::progressChanged);
    m_stack->hideAnimated(2);
    EXPECT_FALSE(m_stack->isVisible());
    EXPECT_GT(progress.count(), 2) << "the hide runs through intermediate values";
    EXPECT_DOUBLE_EQ(progress.last().at(0).toDouble(), 0.0);
    expectSettled(*m_stack, m_policy);
    EXPECT_EQ(m_stack->currentWidget(), m_page);
}

TEST_F(WindowStack, HideShrinksTheSideItIsGiven)
{
    struct Case
    {
        int side;
        QSize collapsed;
    };
    // Sides 2 and 4 give up the width (200 x 300 to 0 x 300), sides 1 and 3 the height (200 x 300
    // to 200 x 0).
    const Case cases[] = {{2, QSize(0, 300)}, {4, QSize(0, 300)}, {1, QSize(200, 0)}, {3, QSize(200, 0)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.side);
        m_stack->showAnimated(c.side, c.collapsed, m_page, QSize(200, 300));
        ASSERT_EQ(m_stack->size(), QSize(200, 300));
        QSize smallest(200, 300);
        QSignalSpy progress(m_stack->progressAnimation(), &CAnimationProgress::progressChanged);
        // boundedTo keeps the smaller width and the smaller height, so a step with the maximum at
        // 120 x 300 turns 200 x 300 into 120 x 300. The unlimited maximum restored at the end
        // changes nothing.
        QObject::connect(m_stack->progressAnimation(), &CAnimationProgress::progressChanged, &m_host,
                         [&] { smallest = smallest.boundedTo(m_stack->maximumSize()); });
        m_stack->hideAnimated(c.side);
        EXPECT_GT(progress.count(), 2);
        EXPECT_EQ(smallest, c.collapsed);
        EXPECT_FALSE(m_stack->isVisible());
        expectSettled(*m_stack, m_policy);
        // The lambda refers to this round's smallest, so it must be gone before the next round's
        // show reports progress. Naming m_host as receiver leaves the animation's other
        // connections alone.
        QObject::disconnect(m_stack->progressAnimation(), nullptr, &m_host, nullptr);
    }
}

TEST_F(WindowStack, ATransitionStartedDuringAnotherCompletesTheFirst)
{
    m_stack->showAnimated(2, QSize(200, 300), m_page, QSize(200, 300));
    auto *second = new QWidget;
    m_stack->addWidget(second);
    bool nestedRan = false;
    // The hide below waits in a loop that handles input; a click there starts the show.
    QTimer::singleShot(0, m_stack, [&] {
        // A failed ASSERT leaves only this lambda; nestedRan then stays false and stops the case
        // after the hide.
        ASSERT_TRUE(m_stack->isInTransition());
        m_stack->showAnimated(2, QSize(0, 300), second, QSize(200, 300));
        nestedRan = true;
    });
    m_stack->hideAnimated(2);
    ASSERT_TRUE(nestedRan);
    EXPECT_TRUE(m_stack->isVisible());
    EXPECT_EQ(m_stack->currentWidget(), second);
    EXPECT_EQ(m_stack->count(), 2) << "one picture page came and went per transition";
    EXPECT_FALSE(m_page.isNull());
    expectSettled(*m_stack, m_policy);
}
