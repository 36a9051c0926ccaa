#include "platform/desktop/systemfontcollection.h"

#include <QFile>
#include <QtEndian>

#include <fontconfig/fontconfig.h>

namespace {

constexpr quint16 SampleTextNameId = 19;
constexpr quint16 WindowsPlatform = 3;
constexpr quint16 UnicodePlatform = 0;
constexpr quint16 MacintoshPlatform = 1;
constexpr quint16 EnglishUnitedStates = 0x0409;
// A name table is a few kilobytes; anything near this is not one.
constexpr quint32 MaxNameTableBytes = 4 * 1024 * 1024;

quint16 be16(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(bytes.constData()) + at);
}

quint32 be32(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData()) + at);
}

bool readAt(QFile &file, qint64 offset, qint64 length, QByteArray &bytes)
{
    if (offset < 0 || length < 0 || offset + length > file.size() || !file.seek(offset))
        return false;
    bytes = file.read(length);
    return bytes.size() == length;
}

// Where the table directory of the face starts: the file itself for a single font, the face's entry
// of a collection's header otherwise; -1 when the file is not a TrueType or OpenType font.
qint64 faceDirectoryOffset(QFile &file, int faceIndex)
{
    QByteArray header;
    if (!readAt(file, 0, 12, header))
        return -1;
    const quint32 tag = be32(header, 0);
    if (tag == 0x00010000 || tag == 0x4F54544F /* OTTO */ || tag == 0x74727565 /* true */)
        return faceIndex == 0 ? 0 : -1;
    if (tag != 0x74746366 /* ttcf */)
        return -1;
    const quint32 faceCount = be32(header, 8);
    QByteArray entry;
    if (faceIndex < 0 || quint32(faceIndex) >= faceCount || !readAt(file, 12 + 4 * qint64(faceIndex), 4, entry))
        return -1;
    return be32(entry, 0);
}

QString decodeName(quint16 platform, const QByteArray &bytes)
{
    if (platform == WindowsPlatform || platform == UnicodePlatform) {
        QString text(bytes.size() / 2, Qt::Uninitialized);
        for (int i = 0; i < text.size(); ++i)
            text[i] = QChar(be16(bytes, 2 * i));
        return text;
    }
    if (platform == MacintoshPlatform)
        return QString::fromLatin1(bytes);
    return QString();
}

QString nameFromTable(QFile &file, qint64 tableOffset, quint32 tableLength, quint16 nameId)
{
    QByteArray table;
    if (tableLength < 6 || tableLength > MaxNameTableBytes || !readAt(file, tableOffset, tableLength, table))
        return QString();
    const int count = be16(table, 2);
    const int storage = be16(table, 4);
    QString first;
    for (int i = 0; i < count; ++i) {
        const int record = 6 + 12 * i;
        if (record + 12 > table.size())
            break;
        if (be16(table, record + 6) != nameId)
            continue;
        const quint16 platform = be16(table, record);
        const quint16 language = be16(table, record + 4);
        const int length = be16(table, record + 8);
        const int start = storage + be16(table, record + 10);
        if (start + length > table.size())
            continue;
        const QString text = decodeName(platform, table.mid(start, length));
        if (text.isEmpty())
            continue;
        if (platform == WindowsPlatform && language == EnglishUnitedStates)
            return text;
        if (first.isEmpty())
            first = text;
    }
    return first;
}

QString stringValue(FcPattern *pattern, const char *object, int index)
{
    FcChar8 *value = nullptr;
    if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || !value)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char *>(value));
}

// The family's English name (fontconfig writes the language of an English name as "en"), else its
// first one.
QString englishFamily(FcPattern *pattern)
{
    for (int k = 0;; ++k) {
        FcChar8 *value = nullptr;
        if (FcPatternGetString(pattern, FC_FAMILY, k, &value) != FcResultMatch)
            break;
        const QString language = stringValue(pattern, FC_FAMILYLANG, k);
        if (language == QLatin1String("en") || language.startsWith(QLatin1String("en-")))
            return QString::fromUtf8(reinterpret_cast<const char *>(value));
    }
    return stringValue(pattern, FC_FAMILY, 0);
}

// True when the face's character set holds any basic Latin letter (a face without a character set is
// taken as covering them).
bool coversLatinLetters(FcPattern *pattern)
{
    FcCharSet *charset = nullptr;
    if (FcPatternGetCharSet(pattern, FC_CHARSET, 0, &charset) != FcResultMatch || !charset)
        return true;
    for (FcChar32 letter = 'A'; letter <= 'Z'; ++letter) {
        if (FcCharSetHasChar(charset, letter) || FcCharSetHasChar(charset, letter + ('a' - 'A')))
            return true;
    }
    return false;
}

} // namespace

QString SystemFontCollection::sampleText(const QString &filePath, int faceIndex)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const qint64 directory = faceDirectoryOffset(file, faceIndex);
    QByteArray header;
    if (directory < 0 || !readAt(file, directory, 12, header))
        return QString();
    const int tableCount = be16(header, 4);
    QByteArray records;
    if (!readAt(file, directory + 12, 16 * qint64(tableCount), records))
        return QString();
    for (int i = 0; i < tableCount; ++i) {
        if (be32(records, 16 * i) == 0x6E616D65 /* name */)
            return nameFromTable(file, be32(records, 16 * i + 8), be32(records, 16 * i + 12), SampleTextNameId);
    }
    return QString();
}

QVector<SystemFontFace> SystemFontCollection::faces()
{
    QVector<SystemFontFace> result;
    FcConfig *config = FcConfigReference(nullptr);
    if (!config)
        return result;
    const FcFontSet *set = FcConfigGetFonts(config, FcSetSystem);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern *pattern = set->fonts[i];
        SystemFontFace face;
        face.family = englishFamily(pattern);
        if (face.family.isEmpty())
            continue;
        int weight = 0;
        // A variable font's master has a weight range, not a weight.
        if (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight) == FcResultMatch)
            face.weight = qMax(0, FcWeightToOpenType(weight));
        int slant = FC_SLANT_ROMAN;
        if (FcPatternGetInteger(pattern, FC_SLANT, 0, &slant) == FcResultMatch)
            face.italic = slant != FC_SLANT_ROMAN;
        FcBool symbol = FcFalse;
        if (FcPatternGetBool(pattern, FC_SYMBOL, 0, &symbol) == FcResultMatch)
            face.symbol = symbol == FcTrue;
        // fontconfig's flag misses symbol faces with a Unicode map (dingbats, Greek symbol sets):
        // a face that draws no Latin letter cannot show its own name and counts as one too.
        if (!face.symbol)
            face.symbol = !coversLatinLetters(pattern);
        int index = 0;
        FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
        // The upper bits number the named instance of a variable font; the face is the lower ones.
        face.sampleText = sampleText(stringValue(pattern, FC_FILE, 0), index & 0xFFFF);
        result.append(face);
    }
    FcConfigDestroy(config);
    return result;
}
