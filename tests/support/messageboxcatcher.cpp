/*
 * Polls the top-level windows every 10 ms and, for each visible box not yet marked, sets the mark,
 * stores the text and closes the box, by result number or by clicking a button.
 */
#include "tests/support/messageboxcatcher.h"

#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cdialogmessage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

MessageBoxCatcher::MessageBoxCatcher(QObject *parent)
    : QObject(parent)
{
    connect(&m_poll, &QTimer::timeout, this, &MessageBoxCatcher::answerVisibleBoxes);
    m_poll.start(10);
}

void MessageBoxCatcher::answerVisibleBoxes()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (!window->isVisible() || window->property("kvAnswered").toBool())
            continue;
        if (auto *box = qobject_cast<CDialogMessage *>(window)) {
            // Marked before done(), so that a box still visible at a later tick is not recorded
            // and answered twice.
            box->setProperty("kvAnswered", true);
            m_texts << box->textLabel()->text();
            int first = 0;
            // Counting down leaves the lowest existing button: with 2 and 3 present, first becomes
            // 3, then 2; with none it stays 0.
            for (int index = 3; index >= 1; --index) {
                if (box->button(index))
                    first = index;
            }
            box->done(m_answer ? m_answer(m_texts.last()) : first);
        } else if (auto *box = qobject_cast<QMessageBox *>(window)) {
            box->setProperty("kvAnswered", true);
            m_texts << box->text();
            const QList<QAbstractButton *> buttons = box->buttons();
            if (buttons.isEmpty())
                box->reject();
            else
                buttons.first()->click();
        }
    }
}
