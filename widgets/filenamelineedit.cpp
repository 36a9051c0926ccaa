#include "widgets/filenamelineedit.h"

#include <QDateTime>
#include <QSignalBlocker>
#include <QVector>

namespace {

constexpr int FileNameStyleType = 30;
constexpr int MaxNameLength = 255;
const char *const TimeStampFormat = "yyyy-MM-dd_hh-mm-ss";
// One or more characters, none of them forbidden in a file name.
const char *const NamePattern = "[^\\/<>:\"\\\\|?*]+";
// The forbidden characters in the order the message names them.
const char16_t ForbiddenInOrder[] = u"/<>:\"\\|?*";

QString localTimeStamp()
{
    return QDateTime::currentDateTime().toString(QLatin1String(TimeStampFormat));
}

// The text without the code points that print nothing (line breaks, tabs, control characters). Whole
// code points are judged, so characters outside the basic plane (emoji) stay.
QString printableOnly(const QString &text)
{
    const QVector<uint> codePoints = text.toUcs4();
    QVector<uint> kept;
    kept.reserve(codePoints.size());
    for (uint codePoint : codePoints) {
        if (QChar::isPrint(codePoint))
            kept.append(codePoint);
    }
    return kept.size() == codePoints.size() ? text : QString::fromUcs4(kept.constData(), kept.size());
}

QString forbiddenCharactersOf(const QString &text)
{
    QStringList found;
    for (const char16_t *c = ForbiddenInOrder; *c; ++c) {
        if (text.contains(QChar(*c)))
            found.append(QString(QChar(*c)));
    }
    return found.join(QLatin1String(", "));
}

} // namespace

FileNameLineEdit::FileNameLineEdit(const QString &namePrefix, QWidget *parentDialog)
    : CLinEdit(FileNameStyleType, parentDialog)
{
    setMaxLength(MaxNameLength);
    setRegExp(QLatin1String(NamePattern));
    setText(namePrefix.isEmpty() ? defaultFileName() : namePrefix + QLatin1Char(' ') + localTimeStamp());
    connect(this, &QLineEdit::textChanged, this, &FileNameLineEdit::cleanUp);
    cleanUp(text());
}

FileNameLineEdit::~FileNameLineEdit() = default;

QString FileNameLineEdit::defaultFileName()
{
    return QStringLiteral("Видеопроект_%1").arg(localTimeStamp(), 0, QLatin1Char(' '));
}

void FileNameLineEdit::cleanUp(const QString &current)
{
    const QString cleaned = printableOnly(current);
    if (cleaned != current) {
        const QSignalBlocker blocker(this);
        setText(cleaned);
    }
    // The field judges the text as it came in; an empty name is never one, also when only the
    // unprintable characters of a paste made it so.
    const bool valid = isValid() && !cleaned.isEmpty();
    const QString message =
        valid ? QString() : QStringLiteral("Недопустимые символы:") + QLatin1Char(' ') + forbiddenCharactersOf(cleaned);
    showMessage(message, QColor());
}
