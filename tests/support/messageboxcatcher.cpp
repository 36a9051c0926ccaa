#include "tests/support/messageboxcatcher.h"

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
        auto *box = qobject_cast<QMessageBox *>(window);
        if (!box || !box->isVisible() || box->property("kvAnswered").toBool())
            continue;
        box->setProperty("kvAnswered", true);
        m_texts << box->text();
        const QList<QAbstractButton *> buttons = box->buttons();
        if (buttons.isEmpty())
            box->reject();
        else
            buttons.first()->click();
    }
}
