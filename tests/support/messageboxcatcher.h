#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

// Answers the program's modal message boxes in tests: while it lives, every message box that shows
// up is read (its text is kept in order) and closed with its first button, so code that waits for
// the user goes on. It polls from a timer, which runs inside the box's own event loop.
class MessageBoxCatcher : public QObject
{
    Q_OBJECT
public:
    explicit MessageBoxCatcher(QObject *parent = nullptr);

    // Chooses the button (1-3) a box of this text is answered with, 0 closing it without one; by
    // default its first button.
    void setAnswer(std::function<int(const QString &text)> answer) { m_answer = std::move(answer); }

    // The texts of the boxes answered so far.
    QStringList texts() const { return m_texts; }
    void clear() { m_texts.clear(); }

private:
    void answerVisibleBoxes();

    QTimer m_poll;
    QStringList m_texts;
    std::function<int(const QString &)> m_answer;
};
