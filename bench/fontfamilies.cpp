// The font family chooser with many installed font families: how long its menu takes to open (the
// user clicks the chooser; the menu is placed, laid out and painted), to be built (once, when the main
// window is made) and how long the family list takes to read from fontconfig, beside the fc-list
// program listing the same families (`fc-list : family`, one process, as a user would ask).
//
// The families are real installed fonts: N copies of one small TrueType font (Noto Sans Ogham, else
// DejaVu Sans), each under its own family name ("Kv Bench Family 0001" ...), in a folder that a
// fontconfig configuration of the run's own lists as its only font folder. Each size (20, 200 and
// 2,000 families) gets its folder and configuration; before its benchmarks the configuration is made
// fontconfig's current one and Qt's font database is read again from it, so the editor sees exactly
// those fonts, as on a machine with that many installed.
#include "uilib/popup/cwindowpopup.h"
#include "widgets/fontscombo.h"
#include "widgets/globalfamiliesmenu.h"
#include "widgets/themeinstaller.h"

#include "platform/desktop/systemfontcollection.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <fontconfig/fontconfig.h>

#include <memory>

namespace {

const char *const SourceFonts[] = {"/usr/share/fonts/truetype/noto/NotoSansOgham-Regular.ttf",
                                   "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QByteArray sourceFont()
{
    for (const char *path : SourceFonts) {
        QFile file{QString::fromLatin1(path)};
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return QByteArray();
}

void appendBe16(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
}

// The font with a name table of its own (family, style, full and PostScript names) appended, and its
// table directory pointed at it; the old table stays unused in the file.
QByteArray renamedFont(const QByteArray &source, const QString &family)
{
    const QList<QPair<quint16, QString>> names = {
        {1, family}, {2, QStringLiteral("Regular")}, {4, family}, {6, QString(family).remove(QLatin1Char(' '))}};
    QByteArray table;
    QByteArray strings;
    appendBe16(table, 0);
    appendBe16(table, quint16(names.size()));
    appendBe16(table, quint16(6 + 12 * names.size()));
    for (const auto &name : names) {
        QByteArray text;
        for (QChar c : name.second)
            appendBe16(text, c.unicode());
        for (quint16 value :
             {quint16(3), quint16(1), quint16(0x409), name.first, quint16(text.size()), quint16(strings.size())})
            appendBe16(table, value);
        strings += text;
    }
    table += strings;
    QByteArray font = source;
    while (font.size() % 4)
        font.append('\0');
    const quint32 at = quint32(font.size());
    font += table;
    const int tables = qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(font.constData()) + 4);
    for (int i = 0; i < tables; ++i) {
        uchar *record = reinterpret_cast<uchar *>(font.data()) + 12 + 16 * i;
        if (qFromBigEndian<quint32>(record) == 0x6E616D65) {
            qToBigEndian<quint32>(at, record + 8);
            qToBigEndian<quint32>(quint32(table.size()), record + 12);
        }
    }
    return font;
}

// The configuration file of the size, its folder filled with the renamed copies on first use.
QString configurationFor(int families)
{
    static QHash<int, QString> made;
    if (made.contains(families))
        return made.value(families);
    const QString fonts = folder().filePath(QStringLiteral("fonts-%1").arg(families));
    QDir().mkpath(fonts);
    const QByteArray source = sourceFont();
    for (int i = 1; i <= families && !source.isEmpty(); ++i) {
        QFile file(QStringLiteral("%1/family-%2.ttf").arg(fonts).arg(i, 4, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
        file.write(renamedFont(source, QStringLiteral("Kv Bench Family %1").arg(i, 4, 10, QLatin1Char('0'))));
    }
    const QString path = folder().filePath(QStringLiteral("fonts-%1.conf").arg(families));
    QFile config(path);
    config.open(QIODevice::WriteOnly);
    config.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                "<fontconfig><dir>%1</dir><cachedir>%2</cachedir></fontconfig>\n")
                     .arg(fonts, folder().filePath(QStringLiteral("cache-%1").arg(families)))
                     .toUtf8());
    made.insert(families, path);
    return path;
}

// Makes the size's fonts the installed ones, for fontconfig and for Qt; false when that failed.
bool installFamilies(int families)
{
    static int current = -1;
    if (current == families)
        return true;
    const QByteArray file = QFile::encodeName(configurationFor(families));
    FcConfig *config = FcConfigCreate();
    if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8 *>(file.constData()), FcTrue) ||
        !FcConfigBuildFonts(config) || !FcConfigSetCurrent(config)) {
        FcConfigDestroy(config);
        return false;
    }
    // The current configuration holds its own reference now.
    FcConfigDestroy(config);
    // Qt reads its font database again when its application fonts go away.
    QFontDatabase::addApplicationFontFromData(sourceFont());
    QFontDatabase::removeAllApplicationFonts();
    current = families;
    return int(SystemFontCollection::faces().size()) == families;
}

// The editor's theme, for the whole run.
void installTheme()
{
    static QObject owner;
    static bool installed = false;
    if (!installed)
        ThemeInstaller::install(&owner);
    installed = true;
}

GlobalFamiliesMenu *buildMenu()
{
    GlobalFamiliesMenu::create(nullptr, 5, 19, 1066);
    return GlobalFamiliesMenu::instance();
}

// Counts the paint events that reach the menu's window and its children.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

void OpenFamilyMenu(benchmark::State &state)
{
    const int families = int(state.range(0));
    if (!installFamilies(families)) {
        state.SkipWithError("the generated fonts are not installed");
        return;
    }
    installTheme();
    GlobalFamiliesMenu *menu = buildMenu();
    QWidget window;
    window.setGeometry(40, 40, 400, 120);
    auto *chooser = new FontsCombo(18, &window);
    chooser->setGeometry(20, 20, 260, 30);
    // The chosen family lies in the middle of the list: the menu scrolls to it.
    chooser->setFamily(menu->familyNames().value(families / 2));
    window.show();
    QApplication::processEvents();
    PaintCounter counter;
    menu->installEventFilter(&counter);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        menu->popupFor(chooser);
        // The first frame: placed, laid out, scrolled to the family and painted.
        QApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        closeAllPopups();
        menu->hide();
        QApplication::processEvents();
    }
    if (counter.paints == 0)
        state.SkipWithError("the menu was never painted");
    state.counters["families"] = double(menu->familyNames().size());
    delete menu;
}

void BuildFamilyMenu(benchmark::State &state)
{
    const int families = int(state.range(0));
    if (!installFamilies(families)) {
        state.SkipWithError("the generated fonts are not installed");
        return;
    }
    installTheme();
    for (auto _ : state) {
        GlobalFamiliesMenu *menu = buildMenu();
        benchmark::DoNotOptimize(menu);
        state.PauseTiming();
        delete menu;
        state.ResumeTiming();
    }
}

void ReadFamilies(benchmark::State &state)
{
    const int families = int(state.range(0));
    if (!installFamilies(families)) {
        state.SkipWithError("the generated fonts are not installed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(GlobalFamiliesMenu::enumerateFamilies());
}

// The peer: the fc-list program listing the same families, with the same configuration.
void FcListFamilies(benchmark::State &state)
{
    const int families = int(state.range(0));
    const QString config = configurationFor(families);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FONTCONFIG_FILE"), config);
    for (auto _ : state) {
        QProcess fcList;
        fcList.setProcessEnvironment(environment);
        fcList.start(QStringLiteral("fc-list"), {QStringLiteral(":"), QStringLiteral("family")});
        fcList.waitForFinished(-1);
        const int lines = fcList.readAllStandardOutput().count('\n');
        if (lines != families) {
            state.SkipWithError("fc-list listed other families");
            break;
        }
    }
}

} // namespace

BENCHMARK(OpenFamilyMenu)->Arg(20)->Arg(200)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BuildFamilyMenu)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadFamilies)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(FcListFamilies)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
