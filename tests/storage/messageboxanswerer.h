#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace kvtest {

// Stands in for the user in front of the program's modal message boxes: notes each box's text and
// presses one of its buttons (the first by default), so that code which asks the user can run to
// its end in a test.
class MessageBoxAnswerer : public QObject
{
public:
    explicit MessageBoxAnswerer(int button = 1)
        : m_button(button)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { answer(); });
        m_timer.start();
    }

    QStringList texts() const { return m_texts; }
    void setButton(int button) { m_button = button; }

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        m_texts.append(box->text());
        const QList<QAbstractButton *> buttons = box->buttons();
        // QMessageBox keeps its buttons in the order they were added.
        QAbstractButton *chosen = buttons.value(m_button - 1, buttons.value(0));
        if (chosen)
            chosen->click();
        else
            box->close();
    }

    int m_button = 1;
    QTimer m_timer;
    QStringList m_texts;
};

} // namespace kvtest
