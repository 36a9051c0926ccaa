#include "engine/export/exportpresets.h"

#include "uilib/helpers/uihelpers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>

#include <cmath>

namespace {

struct SizeRow
{
    int width;
    int height;
    const char *name;
    bool isDefault;
    bool large;
};

// Ratios compare as whole hundredths rounded up, the way the dialog has always matched them.
int ratioKey(double ratio)
{
    return static_cast<int>(std::ceil(ratio * 100.0));
}

QList<SizeRow> rowsForRatio(int key, bool windows10)
{
    if (key == ratioKey(16.0 / 9.0))
        return {{1024, 576, "WSVGA", false, false},   {1280, 720, "HD", false, false},
                {1366, 768, "WXGA", false, false},    {1600, 900, "HD+", false, false},
                {1920, 1080, "Full HD", true, false}, {2560, 1440, "Quad HD", false, true},
                {3840, 2160, "4K", false, true}};
    if (key == ratioKey(4.0 / 3.0))
        return {{640, 480, "VGA", false, false},
                {768, 576, "DVD", false, false},
                {1024, 768, "XGA", true, false},
                {2048, 1536, "iPad", false, true}};
    if (key == ratioKey(1.0))
        return {{600, 600, "Instagram (мин.)", false, false}, {1080, 1080, "Instagram (реком.)", true, false}};
    if (key == ratioKey(9.0 / 16.0))
        return {
            {576, 1024, "WSVGA (вертикальная)", !windows10, false}, {720, 1280, "HD (вертикальная)", false, true},
            {768, 1366, "WXGA (вертикальная)", false, true},        {900, 1600, "HD+ (вертикальная)", false, true},
            {1080, 1920, "Full HD (вертикальная)", true, true},     {1440, 2560, "Quad HD (вертикальная)", false, true},
            {2160, 3840, "4K (вертикальная)", false, true}};
    if (key == ratioKey(3.0 / 4.0))
        return {{480, 640, "VGA (вертикальная)", false, false},
                {576, 768, "DVD (вертикальная)", false, false},
                {768, 1024, "XGA (вертикальная)", true, false},
                {1536, 2048, "iPad (вертикальная)", false, true}};
    return {};
}

bool listsSize(const QList<ExportResolution> &list, const QSize &size)
{
    for (const ExportResolution &row : list) {
        if (row.size == size || row.size == size.transposed())
            return true;
    }
    return false;
}

void addScreenRow(QList<ExportResolution> &list, int key, const QSize &screenPixels, bool largeAllowed)
{
    // The encoders take 4:2:0 pictures, whose colour planes halve both sides: an odd side loses its
    // last pixel (a 1365 x 767 screen is offered as 1364 x 766).
    const QSize screen(screenPixels.width() & ~1, screenPixels.height() & ~1);
    if (screen.isEmpty() || listsSize(list, screen))
        return;
    ExportResolution row{QSize(), QStringLiteral("Как экран"), false};
    const double width = screen.width();
    const double height = screen.height();
    if (key == ratioKey(width / height))
        row.size = screen;
    else if (key == ratioKey(height / width))
        row.size = screen.transposed();
    else
        return;
    if (largeAllowed || (row.size.height() <= 1080 && row.size.width() <= 1920))
        list.prepend(row);
}

QSize primaryScreenPixels()
{
    return screenDeviceSize(QGuiApplication::primaryScreen());
}

} // namespace

QList<ExportResolution> exportResolutions(double aspectRatio, const QString &target, const QSize &screenPixels,
                                          bool windows10)
{
    const int key = ratioKey(aspectRatio);
    const bool largeAllowed = windows10 || target.compare(QLatin1String("webm"), Qt::CaseInsensitive) == 0;
    QList<ExportResolution> list;
    for (const SizeRow &row : rowsForRatio(key, windows10)) {
        if (!row.large || largeAllowed)
            list.append({QSize(row.width, row.height), QString::fromUtf8(row.name), row.isDefault});
    }
    addScreenRow(list, key, screenPixels, largeAllowed);
    return list;
}

QList<ExportResolution> exportResolutions(double aspectRatio, const QString &target)
{
    return exportResolutions(aspectRatio, target, primaryScreenPixels(), isWindows10());
}

QList<ExportQuality> exportQualityPresets()
{
    return {{0, QStringLiteral("Низкое"), false},
            {1, QStringLiteral("Среднее"), false},
            {2, QStringLiteral("Высокое"), true},
            {3, QStringLiteral("Максимальное"), false}};
}

bool isWindows10()
{
#ifdef Q_OS_WIN
    return QSysInfo::productType().contains(QLatin1String("windows"), Qt::CaseInsensitive) &&
           QSysInfo::productVersion() == QLatin1String("10");
#else
    return true;
#endif
}
