/*
 * Builds failure values and turns them into the Russian phrase for the user. The factory functions
 * pair a step with either an errno or a phrase, and text() picks the wording by step, then adds
 * the reason in brackets unless the step already says it all.
 */
#include "storage/storagefailure.h"

#include "foundation/systemerror.h"

#include <QDir>

StorageFailure StorageFailure::system(Step step, const QString &path, int error)
{
    StorageFailure failure;
    failure.m_step = step;
    failure.m_path = path;
    failure.m_error = error;
    return failure;
}

StorageFailure StorageFailure::reason(Step step, const QString &path, const QString &reasonText)
{
    StorageFailure failure;
    failure.m_step = step;
    failure.m_path = path;
    failure.m_reason = reasonText;
    return failure;
}

StorageFailure StorageFailure::cancelled()
{
    StorageFailure failure;
    failure.m_step = Cancelled;
    return failure;
}

StorageFailure StorageFailure::damagedPackage(const QString &path)
{
    return reason(DamagedPackage, path, QStringLiteral("часть его данных обрезана или испорчена"));
}

QString StorageFailure::reasonText() const
{
    // A phrase of our own wins over the errno; system() leaves the phrase empty, so its failures
    // get the system's text.
    return m_reason.isEmpty() ? SystemError::text(m_error) : m_reason;
}

QString StorageFailure::text() const
{
    const QString path = QDir::toNativeSeparators(m_path);
    QString what;
    // There is no default branch: a new step without a case here would leave the wording empty and
    // give only the bracketed reason.
    switch (m_step) {
    case NoFailure:
    case Cancelled:
        // Both give an empty text, so a caller tells them apart by the step.
        return QString();
    case ReadProject:
        what = QStringLiteral("не удалось прочитать файл проекта «%1»").arg(path);
        break;
    case SaveProject:
        what = QStringLiteral("не удалось сохранить проект перед экспортом");
        break;
    case MissingTargetFolder:
        // The reason is the step itself.
        return QStringLiteral("папка «%1» не существует").arg(path);
    case CreatePackage:
        what = QStringLiteral("не удалось создать файл «%1»").arg(path);
        break;
    case WritePackage:
        what = QStringLiteral("не удалось записать файл «%1»").arg(path);
        break;
    case ReadMedia:
        what = QStringLiteral("не удалось прочитать файл «%1»").arg(path);
        break;
    case MediaChanged:
        return QStringLiteral("файл «%1» изменился во время экспорта").arg(path);
    case ReplacePackage:
        what = QStringLiteral("не удалось сохранить файл «%1»").arg(path);
        break;
    case OpenPackage:
        what = QStringLiteral("не удалось открыть файл «%1»").arg(path);
        break;
    case NotAPackage:
        return QStringLiteral("файл «%1» не является файлом проекта").arg(path);
    case DamagedPackage:
        what = QStringLiteral("файл «%1» повреждён").arg(path);
        break;
    case ReadPackage:
        what = QStringLiteral("не удалось прочитать файл «%1»").arg(path);
        break;
    case ProjectEntry:
        what = QStringLiteral("файл проекта в «%1» не удалось прочитать").arg(path);
        break;
    case CopyMedia:
        what = QStringLiteral("не удалось скопировать его файлы в папку «%1»").arg(path);
        break;
    case WriteProject:
        what = QStringLiteral("его не удалось записать в папку проектов");
        break;
    }
    // Both values go in with one arg() call; with chained calls a "%2" inside a file name would be
    // taken for the reason's place. For example, ReadMedia on "/m/a.png" with the phrase "файл
    // пуст" gives "не удалось прочитать файл «/m/a.png» (файл пуст)".
    return QStringLiteral("%1 (%2)").arg(what, reasonText());
}
