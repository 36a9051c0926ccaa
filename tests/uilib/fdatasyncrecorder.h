#pragma once
// Records the calls of fdatasync(2) that this test program makes on files below one folder: the
// thread that called and the file. Qt waits for the disk with fdatasync when it syncs a settings file
// (its lock file, then the temporary it renames over the file), so the record says which threads
// waited for the disk on the folder's behalf. The program's own definition of the function stands in
// for the C library's, which it then calls.
#include <QString>
#include <QVector>

#include <thread>

namespace kvtest {

class FdatasyncRecorder
{
public:
    struct Call
    {
        std::thread::id thread;
        QString path; // the descriptor's target as /proc shows it, "(deleted)" for an unnamed temporary
    };

    // Records calls on files whose path starts with the folder's, until the recorder goes.
    explicit FdatasyncRecorder(const QString &folder);
    ~FdatasyncRecorder();

    FdatasyncRecorder(const FdatasyncRecorder &) = delete;
    FdatasyncRecorder &operator=(const FdatasyncRecorder &) = delete;

    QVector<Call> calls() const;
    void clear();
};

} // namespace kvtest
