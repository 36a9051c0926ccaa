#pragma once

#include <QString>

// The name with a text inserted before its last "." (appended when it has none).
inline QString insertBeforeExtension(const QString &name, const QString &insert)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return name + insert;
    return name.left(dot) + insert + name.mid(dot);
}
