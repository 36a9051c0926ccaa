#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

// The process's one file dialog, set up afresh for every question.
//
// A dialog made and destroyed per question, as Qt's static functions do, cost the user a wait on the
// GUI thread twice: the first one built in a process loads the standard icons, the image plugins and a
// file system model, and every one that is destroyed writes Qt's own settings file (history, last
// folder, view) and waits for the disk to hold it. This dialog is made on the first question and goes
// with its owner, so Qt writes its file once, at the end. Each question sets what the static functions
// set on a fresh dialog (title, file mode, options, filters, open or save, folder and proposed name),
// and no name or selection of the question before stays. Between questions the dialog has no parent:
// no window that closes takes it along. A question asked while the dialog is open (from a nested event
// loop) gets a dialog of its own.
//
// GUI thread only.
class SharedFileDialog
{
public:
    struct Question
    {
        QString title;  // empty: Qt's own title for the kind of question
        QString filter; // filters separated by ";;"; empty: Qt's own ("All Files (*)")
        // A folder to open in, or a file: its folder opens with its name proposed.
        QString start;
        QFileDialog::FileMode mode = QFileDialog::ExistingFile;
        QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
        QFileDialog::Options options;
    };

    SharedFileDialog() = default;
    ~SharedFileDialog();
    SharedFileDialog(const SharedFileDialog &) = delete;
    SharedFileDialog &operator=(const SharedFileDialog &) = delete;

    // Asks modally over the parent's window (none: over no window); the chosen paths, none when the
    // user cancelled or the dialog went with its parent.
    QStringList ask(QWidget *parent, const Question &question);

private:
    // Made on the first question, in its folder.
    QFileDialog &dialog(const QString &folder);
    QStringList askOnce(QWidget *parent, const Question &question);
    void setUp(QFileDialog &dialog, const Question &question) const;

    QPointer<QFileDialog> m_dialog;
    // What a fresh dialog filters by, for questions that name no filter.
    QStringList m_defaultFilters;
    bool m_asking = false;
};
