#pragma once

#include <QByteArray>
#include <QString>

// The system's reason for a failed file operation, as the user reads it, and the few writes that
// must keep that reason. A buffered QFile loses the errno of a write that failed midway (it reports
// "Unknown error" once the disk is full), so writes whose failure a user is told of go through here.
class SystemError
{
public:
    // A short Russian phrase for an errno value, lower case and without a full stop, to follow a
    // sentence that says what failed: "недостаточно места на диске". Values without a phrase of
    // their own give the system's text.
    static QString text(int error);

    // Writes all bytes to an open descriptor from its current offset; 0, or the errno of the failure.
    static int writeAll(int descriptor, const QByteArray &bytes);
    // Writes all bytes at an offset without moving the descriptor's own offset.
    static int writeAllAt(int descriptor, const QByteArray &bytes, qint64 offset);
};
