/*
 * Checks which signals a CWidgetBase emits, and in what order, as it or its window is shown,
 * hidden, moved, resized, disabled or given focus. The cases put child widgets into a plain
 * QWidget, connect record() once the starting state is set, act, and compare the string log.
 * Connecting late keeps set-up signals out of the log, and clearing it separates one action from
 * the next.
 */
#include "uilib/widgets/cwidgetbase.h"

#include <QApplication>
#include <QFocusEvent>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Records every signal of a widget in arrival order.
QStringList *record(CWidgetBase *w, QStringList *log)
{
    // The lambdas hold the bare log pointer, so the log must outlive the widget. The tests declare
    // it before the window, which is therefore destroyed first and takes its children with it.
    QObject::connect(w, &CWidgetBase::showed, [log] { log->append("showed"); });
    QObject::connect(w, &CWidgetBase::hided, [log] { log->append("hided"); });
    // arg() writes a bool as a number, so the entries end in (1) or (0).
    QObject::connect(w, &CWidgetBase::visibilityChanged,
                     [log](bool v) { log->append(QString("visibilityChanged(%1)").arg(v)); });
    QObject::connect(w, &CWidgetBase::showedToParent, [log] { log->append("showedToParent"); });
    QObject::connect(w, &CWidgetBase::hidedToParent, [log] { log->append("hidedToParent"); });
    QObject::connect(w, &CWidgetBase::visibilityToParentChanged,
                     [log](bool v) { log->append(QString("visibilityToParentChanged(%1)").arg(v)); });
    QObject::connect(w, &CWidgetBase::enabledChanged,
                     [log](bool v) { log->append(QString("enabledChanged(%1)").arg(v)); });
    QObject::connect(w, &CWidgetBase::moved, [log](QPoint) { log->append("moved"); });
    QObject::connect(w, &CWidgetBase::resized, [log](QSize) { log->append("resized"); });
    QObject::connect(w, &CWidgetBase::geometryChanged, [log](QRect) { log->append("geometryChanged"); });
    QObject::connect(w, &CWidgetBase::focused,
                     [log](Qt::FocusReason r) { log->append(QString("focused(%1)").arg(int(r))); });
    QObject::connect(w, &CWidgetBase::focusLost, [log] { log->append("focusLost"); });
    return log;
}

// Drops the geometry signals that showing a window for the first time also brings.
QStringList visibilityOnly(const QStringList &log)
{
    QStringList kept;
    for (const QString &entry : log) {
        if (entry != "moved" && entry != "resized" && entry != "geometryChanged")
            kept.append(entry);
    }
    return kept;
}

} // namespace

TEST(WidgetBase, ShowingUnderHiddenWindowChangesOnlyVisibilityToParent)
{
    QStringList log;
    QWidget window;
    auto *child = new CWidgetBase(&window);
    child->hide();
    record(child, &log);
    child->show();
    // The window is still hidden, so the child becomes visible to its parent but not on screen.
    EXPECT_EQ(log, QStringList({"visibilityToParentChanged(1)", "showedToParent"}));

    log.clear();
    window.show();
    // Now the child reaches the screen; its visibility to the parent was already set, so that pair
    // does not come again.
    EXPECT_EQ(visibilityOnly(log), QStringList({"visibilityChanged(1)", "showed"}));
}

TEST(WidgetBase, ShowingUnderVisibleWindowReportsScreenThenParentVisibility)
{
    QStringList log;
    QWidget window;
    auto *child = new CWidgetBase(&window);
    // Without this explicit hide, window.show() would show the child too and the later show()
    // would change nothing.
    child->hide();
    window.show();
    record(child, &log);
    child->show();
    EXPECT_EQ(visibilityOnly(log),
              QStringList({"visibilityChanged(1)", "showed", "visibilityToParentChanged(1)", "showedToParent"}));
    log.clear();
    child->hide();
    EXPECT_EQ(log, QStringList({"visibilityChanged(0)", "hided", "visibilityToParentChanged(0)", "hidedToParent"}));
}

TEST(WidgetBase, GeometrySignalsFollowMoveAndResize)
{
    QStringList log;
    QWidget window;
    auto *child = new CWidgetBase(&window);
    // Starting at 10 x 10 at 0, 0 makes the resize and the move below real changes; Qt sends no
    // event for an unchanged geometry.
    child->setGeometry(0, 0, 10, 10);
    window.show();
    record(child, &log);
    child->resize(20, 20);
    child->move(5, 5);
    EXPECT_EQ(log, QStringList({"resized", "geometryChanged", "moved", "geometryChanged"}));
    log.clear();
    child->setGeometry(1, 1, 30, 30);
    // Position and size both change here, 5, 5 to 1, 1 and 20 to 30, so the call counts as one
    // move plus one resize.
    EXPECT_EQ(log.count("geometryChanged"), 2);
}

TEST(WidgetBase, DisablingParentAndFocusChangesAreReported)
{
    QStringList logA;
    QStringList logB;
    QWidget window;
    auto *a = new CWidgetBase(&window);
    auto *b = new CWidgetBase(&window);
    a->setFocusPolicy(Qt::StrongFocus);
    b->setFocusPolicy(Qt::StrongFocus);
    window.show();
    // Focus events are delivered only in the active window.
    QApplication::setActiveWindow(&window);
    record(a, &logA);
    record(b, &logB);

    b->setFocus(Qt::OtherFocusReason); // activation may have focused a already
    a->setFocus(Qt::TabFocusReason);
    b->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(logA.contains(QString("focused(%1)").arg(int(Qt::TabFocusReason))));
    EXPECT_TRUE(logA.contains("focusLost"));
    EXPECT_TRUE(logB.contains(QString("focused(%1)").arg(int(Qt::OtherFocusReason))));

    logA.clear();
    window.setEnabled(false);
    // Disabling the window disables its children, so a reports it without being touched itself.
    EXPECT_TRUE(logA.contains("enabledChanged(0)"));
}
