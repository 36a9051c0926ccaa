#pragma once

#include <QString>
#include <QStringList>

namespace kvtest {

// Files the ffmpeg program made for the tests, kept in the build folder by what made them: the
// arguments, the content of each input file and the program itself. Many cases of a suite, and
// suites of several programs, make the same small clip; the second asks copy it instead of encoding
// it again. Only a command with one output file, the last argument, whose inputs are generated
// sources or plain files, is kept: anything else (a second output, a list naming other files, a
// pattern, an argument naming another path) runs every time.
class FfmpegFixtureCache
{
public:
    // The cache of this build; an empty folder keeps nothing.
    explicit FfmpegFixtureCache(const QString &folder);

    // The key of the ffmpeg arguments (without the program's own quiet options), or an empty string
    // when such a command is not kept.
    QString keyFor(const QStringList &arguments) const;

    // Copies the file kept under the key to the path; false when there is none.
    bool fetch(const QString &key, const QString &path) const;

    // Keeps a copy of the file made under the key; a failure only loses the copy.
    void store(const QString &key, const QString &path) const;

private:
    QString m_folder;
};

} // namespace kvtest
