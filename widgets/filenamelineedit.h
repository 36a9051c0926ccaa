#pragma once

#include "uilib/edits/clinedit.h"

// The file-name field of the export dialog: accepts names a file system of any desktop takes (none of
// / < > : " \ | ? *), starts with a time-stamped name, drops line breaks and other unprintable
// characters as they come in, and names the forbidden characters of the text in its message line.
class FileNameLineEdit : public CLinEdit
{
    Q_OBJECT

public:
    FileNameLineEdit(const QString &namePrefix, QWidget *parentDialog);
    ~FileNameLineEdit() override;

    // "Видеопроект_" and the local date and time.
    static QString defaultFileName();

private:
    void cleanUp(const QString &text);
};
