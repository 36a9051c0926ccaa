#pragma once

#include <QString>

namespace kvtest {

// The MD5 digest of the text's UTF-8 bytes as the md5sum program prints it (32 lower-case hex
// digits); empty when the program cannot run.
QString md5sumOf(const QString &text);

} // namespace kvtest
