// The application object: the random preset draws, the library per clip type, the start-up's choice
// of project and the emergency memory reserve.
#include "tests/app/manualautosavetimer.h"
#include "tests/app/progresswindowwatch.h"
#include "tests/support/messageboxcatcher.h"
#include "tests/support/poolgate.h"
#include "tests/support/syntheticproject.h"

#include "app/application.h"
#include "app/startup/memoryreserve.h"
#include "document/document.h"
#include "document/idocumenthost.h"
#include "document/settingsprovider.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "storage/documentsstorage.h"
#include "widgets/progressdialog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <malloc.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

const QString MotionFolder = QStringLiteral("{A3B445C3-868C-452E-8818-447A27B8DCF0}");
const QString NoEffect = QStringLiteral("{248bb39a-17aa-11e9-ab14-d663bd873d93}");
const QString RandomEffect = QStringLiteral("{4809C2DA-E18D-44F5-8F25-F8298C3D3EEB}");
const QString NoTransition = QStringLiteral("{70bf0ef1-45c0-400d-a8d8-e9a6f69cd34b}");
const QString RandomTransition = QStringLiteral("{12376f4e-d17e-4626-b074-02953fb16341}");

MediaLibraryItem item(Enums::ClipType type, const QString &uuid, const QStringList &folders = {})
{
    MediaLibraryItem made;
    made.clipType = type;
    made.uuid = uuid;
    made.folders = folders;
    return made;
}

// Effect and transition libraries of the case's own, put in the application's place for the case.
class PresetLibraries : public IDocumentHost
{
public:
    PresetLibraries()
        : m_previous(IDocumentHost::instance())
    {
        IDocumentHost::setInstance(this);
    }
    ~PresetLibraries() override { IDocumentHost::setInstance(m_previous); }

    Document *currentDocument() const override { return nullptr; }
    void setCurrentDocument(Document *) override {}
    QMetaObject::Connection connectCurrentDocumentChanged(QObject *, std::function<void(Document *)>) override
    {
        return {};
    }
    MediaLibraryModel *modelByClipType(Enums::ClipType type) const override
    {
        return type == Enums::EffectClip ? &effects : type == Enums::TransitionClip ? &transitions : nullptr;
    }
    void setAutosaveSuspended(bool) override {}

    mutable MediaLibraryModel effects;
    mutable MediaLibraryModel transitions;

private:
    IDocumentHost *m_previous;
};

// Libraries with `count` drawable items beside the ones never drawn.
void fill(PresetLibraries &libraries, int count)
{
    QVector<MediaLibraryItem> effects{item(Enums::EffectClip, NoEffect, {MotionFolder}),
                                      item(Enums::EffectClip, RandomEffect, {MotionFolder}),
                                      item(Enums::EffectClip, QStringLiteral("{a-filter}"), {QStringLiteral("{f}")})};
    QVector<MediaLibraryItem> transitions{item(Enums::TransitionClip, NoTransition),
                                          item(Enums::TransitionClip, RandomTransition)};
    for (int i = 0; i < count; ++i) {
        effects << item(Enums::EffectClip, QStringLiteral("{motion-%1}").arg(i), {MotionFolder});
        transitions << item(Enums::TransitionClip, QStringLiteral("{transition-%1}").arg(i));
    }
    libraries.effects.mergeItems(effects);
    libraries.transitions.mergeItems(transitions);
}

// Draws in turn on this thread and on a worker.
QStringList drawOnTwoThreads(QString (*draw)(), int times)
{
    QStringList drawn;
    for (int i = 0; i < times; ++i) {
        if (i % 2) {
            // A thread joined by the C library's call: ThreadSanitizer sees the worker's draw end before
            // this thread reads it (QThread's wait hands over through a lock inside Qt it cannot see).
            std::thread worker([&drawn, draw] { drawn << draw(); });
            worker.join();
        } else {
            drawn << draw();
        }
    }
    return drawn;
}

} // namespace

TEST(ApplicationRandomPresets, TwoAlternateOneRepeatsNoneGivesNothingFromAnyThread)
{
    for (auto draw : {&Application::randomEffectUuid, &Application::randomTransitionUuid}) {
        const bool effects = draw == &Application::randomEffectUuid;
        const QString prefix = effects ? QStringLiteral("{motion-") : QStringLiteral("{transition-");
        for (int count : {0, 1, 2}) {
            PresetLibraries libraries;
            fill(libraries, count);
            const QStringList drawn = drawOnTwoThreads(draw, 8);
            for (int i = 0; i < drawn.size(); ++i) {
                if (count == 0) {
                    EXPECT_EQ(drawn[i], QString()) << effects;
                    continue;
                }
                EXPECT_TRUE(drawn[i].startsWith(prefix)) << drawn[i].toStdString();
                if (count == 1) {
                    EXPECT_EQ(drawn[i], prefix + QStringLiteral("0}"));
                }
                if (count == 2 && i > 0) {
                    EXPECT_NE(drawn[i], drawn[i - 1]) << "draw " << i << (effects ? " of effects" : " of transitions");
                }
            }
        }
    }
}

namespace {

// The application with settings and projects of its own.
class ApplicationProjects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsDir.isValid());
        settings = std::make_unique<SettingsProvider>(settingsDir.filePath("settings.ini"), QSettings::IniFormat);
        app()->setSettings(settings.get());
        // The first storage of the process names the root.
        app()->documentsStorage();
        ASSERT_TRUE(QDir().mkpath(DocumentsStorage::storageRoot()));
        app()->setAutosaveTimer(std::make_unique<kvtest::ManualAutosaveTimer>(&log));
    }
    void TearDown() override
    {
        app()->setAutosaveTimer(nullptr);
        app()->setSettings(nullptr);
    }

    static Application *app() { return Application::instance(); }

    QTemporaryDir settingsDir;
    std::unique_ptr<SettingsProvider> settings;
    kvtest::ManualAutosaveTimer::Log log;
};

} // namespace

TEST_F(ApplicationProjects, MediaLibrariesFollowTheCurrentDocumentPresetLibrariesDoNot)
{
    DocumentsStorage *storage = app()->documentsStorage();
    Document *first = storage->createDocument();
    MediaLibraryModel *effects = app()->modelByClipType(Enums::EffectClip);
    MediaLibraryModel *texts = app()->modelByClipType(Enums::TextClip);
    MediaLibraryModel *transitions = app()->modelByClipType(Enums::TransitionClip);
    ASSERT_EQ(app()->currentDocument(), first);
    for (Enums::ClipType media : {Enums::VideoClip, Enums::AudioClip, Enums::PhotoClip, Enums::ColorClip})
        EXPECT_EQ(app()->modelByClipType(media), first->libraryModel()) << int(media);

    Document *second = storage->createDocument();
    ASSERT_EQ(app()->currentDocument(), second);
    for (Enums::ClipType media : {Enums::VideoClip, Enums::AudioClip, Enums::PhotoClip, Enums::ColorClip})
        EXPECT_EQ(app()->modelByClipType(media), second->libraryModel()) << int(media);
    EXPECT_EQ(app()->modelByClipType(Enums::EffectClip), effects);
    EXPECT_EQ(app()->modelByClipType(Enums::TextClip), texts);
    EXPECT_EQ(app()->modelByClipType(Enums::TransitionClip), transitions);
    EXPECT_NE(effects, texts);
    EXPECT_EQ(app()->modelByClipType(Enums::UndefinedClip), nullptr);
    EXPECT_FALSE(app()->modelData(Enums::UndefinedClip, QStringLiteral("{x}"), Qt::DisplayRole).isValid());
}

TEST_F(ApplicationProjects, TheStartUpOpensTheLastProjectElseTheNewest)
{
    DocumentsStorage *storage = app()->documentsStorage();
    Document *older = storage->createDocument();
    Document *newest = storage->createDocument();
    Document *middle = storage->createDocument();
    // Modification times far from today's, so that projects of earlier cases are never newer.
    older->takeNewIdentity(older->uuid(), QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
    newest->takeNewIdentity(newest->uuid(), QDateTime(QDate(2099, 1, 1), QTime(0, 0), Qt::UTC));
    middle->takeNewIdentity(middle->uuid(), QDateTime(QDate(2050, 1, 1), QTime(0, 0), Qt::UTC));

    const struct
    {
        QString lastOpened;
        Document *expected;
    } cases[] = {
        {older->uuid(), older},
        {QStringLiteral("{00000000-0000-0000-0000-00000000dead}"), newest},
        {middle->uuid(), middle},
        {QString(), newest},
    };
    MessageBoxCatcher boxes;
    for (const auto &c : cases) {
        settings->setLastOpenedDocUuid(c.lastOpened);
        app()->openLastDocument();
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("; ").toStdString();
        EXPECT_EQ(app()->currentDocument(), c.expected) << c.lastOpened.toStdString();
        EXPECT_EQ(settings->lastOpenedDocUuid(), c.expected->uuid()) << "the switch remembers it";
    }
}

TEST_F(ApplicationProjects, TheProjectOpenedLastIsInTheSettingsFileBeforeTheEventLoopTurns)
{
    DocumentsStorage *storage = app()->documentsStorage();
    Document *first = storage->createDocument();
    Document *second = storage->createDocument();
    for (Document *document : {first, second, first}) {
        app()->setCurrentDocument(document);
        // What the next start reads when this process is killed now: the file, not this settings object.
        const QSettings onDisk(settings->fileName(), QSettings::IniFormat);
        EXPECT_EQ(onDisk.value(QStringLiteral("lastOpenedDocUuid")).toString(), document->uuid());
    }
}

TEST_F(ApplicationProjects, AProjectThatCannotBeReadLeavesThePreviousOneCurrentAndSaysSo)
{
    DocumentsStorage *storage = app()->documentsStorage();
    Document *good = storage->createDocument();
    ASSERT_EQ(app()->currentDocument(), good);
    const QString uuid = QStringLiteral("{b0000000-0000-4000-8000-0000000bad01}");
    const QString file = DocumentsStorage::storageRoot() + QLatin1Char('/') + uuid + QStringLiteral("/document.json");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    auto write = [&file](const QByteArray &bytes) {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(kvtest::SyntheticProject(3, 1).withMeta(uuid, QStringLiteral("Сломанный"), true).toBytes()));
    storage->reload();
    Document *broken = nullptr;
    for (Document *document : storage->documents())
        broken = document->uuid() == uuid ? document : broken;
    ASSERT_NE(broken, nullptr);
    // Listed while it was whole; cut short since.
    ASSERT_TRUE(write("{\"Meta\": {"));

    int changes = 0;
    const QMetaObject::Connection counting =
        QObject::connect(app(), &Application::currentDocumentChanged, [&changes] { ++changes; });
    MessageBoxCatcher boxes;
    app()->setCurrentDocument(broken);
    QObject::disconnect(counting);
    EXPECT_EQ(app()->currentDocument(), good);
    EXPECT_EQ(changes, 0);
    // Which file, and what is wrong with it.
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Не удалось открыть проект «Сломанный»: не удалось прочитать "
                                                        "файл проекта «%1» (файл обрезан).")
                                             .arg(file)});
    EXPECT_FALSE(app()->isAutosaveSuspended()) << "the switch resumed the autosave";

    // The next start cannot list it: it is told once which folder could not be read, and it stays.
    boxes.clear();
    app()->openLastDocument();
    app()->openLastDocument();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Не удалось прочитать проект из папки «%1» (файл обрезан). "
                                                        "Папка оставлена как есть.")
                                             .arg(QFileInfo(file).path())});
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{\"Meta\": {"));
    ASSERT_TRUE(QDir(QFileInfo(file).path()).removeRecursively());
}

TEST_F(ApplicationProjects, ASlowLoadShowsTheProgressWindowAfterHalfASecondForAtLeastHalfASecond)
{
    DocumentsStorage *storage = app()->documentsStorage();
    Document *first = storage->createDocument();
    Document *second = storage->createDocument();
    ASSERT_EQ(app()->currentDocument(), second);
    ASSERT_TRUE(storage->saveDocument(first));
    storage->unloadDocument(first);

    // The load waits in the pool's queue until the window is up: as slow as the window needs.
    auto gate = std::make_unique<kvtest::PoolGate>(QThreadPool::globalInstance());
    ASSERT_TRUE(gate->isHolding());
    apptest::ProgressWindowWatch watch([&gate] { gate->release(); });
    ProgressDialog *window = ProgressDialog::instance();
    window->installEventFilter(&watch);
    app()->setCurrentDocument(first);
    QElapsedTimer limit;
    limit.start();
    while (window->isVisible() && limit.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    window->removeEventFilter(&watch);
    gate.reset();

    EXPECT_EQ(app()->currentDocument(), first);
    ASSERT_GE(watch.shownAt, 0) << "a load held past half a second shows the window";
    EXPECT_GE(watch.shownAt, 500) << "never sooner";
    ASSERT_GE(watch.hiddenAt, 0) << "the window goes when the load is done";
    EXPECT_GE(watch.hiddenAt - watch.shownAt, 500) << "and stays long enough to be read";
    EXPECT_FALSE(app()->isAutosaveSuspended());
}

TEST_F(ApplicationProjects, TheEventLoopTurnsWhileALargeProjectIsListedAndWhileItLoads)
{
    // A project of 20,000 library items (some 19 MB): its Meta part sits after the library, so the
    // listing reads the whole file, and the load decodes every item.
    const int itemCount = 20000;
    const QString uuid = QStringLiteral("{b0000000-0000-4000-8000-0000000b16e1}");
    const QString folder = DocumentsStorage::storageRoot() + QLatin1Char('/') + uuid;
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile out(folder + QStringLiteral("/document.json"));
        const QByteArray bytes =
            kvtest::SyntheticProject(10, itemCount).withMeta(uuid, QStringLiteral("Большой"), false).toBytes();
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    }
    settings->setLastOpenedDocUuid(uuid);
    DocumentsStorage *storage = app()->documentsStorage();

    // The pool is held before each step's reads can start; only a turn of this thread's event loop
    // lets them go. A step that read on this thread would end before that turn came.
    QThreadPool *pool = QThreadPool::globalInstance();
    auto listingGate = std::make_unique<kvtest::PoolGate>(pool);
    ASSERT_TRUE(listingGate->isHolding());
    std::unique_ptr<kvtest::PoolGate> loadGate;
    bool listed = false;
    bool turnedWhileListing = false;
    bool turnedWhileLoading = false;
    bool listingGateOpen = false;
    QTimer::singleShot(0, [&] {
        turnedWhileListing = !listed;
        listingGateOpen = true;
        listingGate->release();
    });
    const QMetaObject::Connection onListed = QObject::connect(storage, &DocumentsStorage::storageChanged, [&] {
        listed = true;
        if (!listingGateOpen) {
            listingGateOpen = true;
            listingGate->release();
        }
        loadGate = std::make_unique<kvtest::PoolGate>(pool);
        QTimer::singleShot(0, [&] {
            turnedWhileLoading = app()->currentDocument() == nullptr || app()->currentDocument()->uuid() != uuid;
            loadGate->release();
        });
    });
    MessageBoxCatcher boxes;
    app()->openLastDocument();
    QObject::disconnect(onListed);
    ASSERT_NE(loadGate, nullptr);
    EXPECT_TRUE(loadGate->isHolding());
    loadGate.reset();
    listingGate.reset();

    EXPECT_TRUE(turnedWhileListing) << "the listing read the project on the GUI thread";
    EXPECT_TRUE(turnedWhileLoading) << "the load ran on the GUI thread";
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("; ").toStdString();
    Document *big = app()->currentDocument();
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(big->uuid(), uuid);
    EXPECT_EQ(big->title(), QStringLiteral("Большой"));
    MediaLibraryModel *library = big->libraryModel();
    EXPECT_GE(library->rowCount(), itemCount);
    for (int index : {0, itemCount / 2, itemCount - 1})
        EXPECT_EQ(library->itemByUuid(kvtest::SyntheticProject::itemUuid(index)).uuid,
                  kvtest::SyntheticProject::itemUuid(index));

    // The later cases of the process list projects too: this one goes.
    storage->createDocument();
    storage->removeDocument(big);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

namespace {

long virtualMemoryBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    statm >> pages;
    return pages * sysconf(_SC_PAGESIZE);
}

// Runs in a child process: an address-space limit just above what the process holds makes the next
// large allocation fail for real.
[[noreturn]] void exhaustMemoryOnce()
{
    // Blocks of this size always come from their own mappings, which free() hands back at once.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    MemoryReserve::reserve();
    if (MemoryReserve::heldBlocks() != MemoryReserve::BlockCount)
        _exit(10);
    std::set_new_handler(nullptr);
    MemoryReserve::installHandler();
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = rlim_t(virtualMemoryBytes() + 16 * 1024 * 1024);
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        _exit(11);
    // 32 MiB does not fit in the 16 MiB left; after the reserve's 40 MiB are freed it does.
    char *large = new char[32 * 1024 * 1024];
    large[0] = 1;
    if (MemoryReserve::heldBlocks() != 0)
        _exit(12);
    if (std::get_new_handler() != nullptr)
        _exit(13);
    // The reserve is spent: the next failure goes to the previous handler (none: std::bad_alloc).
    try {
        char *tooLarge = new char[64 * 1024 * 1024];
        tooLarge[0] = 1;
        _exit(14);
    } catch (const std::bad_alloc &) {
        _exit(0);
    }
}

long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Runs in a child process, whose reserve is its first: the blocks are in memory once reserve()
// returns, so that freeing them gives memory back when an allocation fails.
[[noreturn]] void reserveAndMeasure()
{
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    const long before = residentBytes();
    MemoryReserve::reserve();
    const long grown = residentBytes() - before;
    const long reserved = long(MemoryReserve::BlockCount) * long(MemoryReserve::BlockSize);
    // Another thread of the process may free a little meanwhile; none frees megabytes at start.
    _exit(grown >= reserved - 1024 * 1024 ? 0 : 20);
}

} // namespace

TEST(MemoryReserve, TheFirstFailedAllocationFreesAllTenBlocksOnceThenThePreviousHandlerTakesOver)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(exhaustMemoryOnce(), ::testing::ExitedWithCode(0), "");
}

TEST(MemoryReserve, TheReservedBlocksAreInMemoryOnceReserved)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(reserveAndMeasure(), ::testing::ExitedWithCode(0), "");
}

TEST(MemoryReserve, TheHandlerFreesTheBlocksLastFirstAndPutsThePreviousHandlerBack)
{
    static bool previousCalled = false;
    const std::new_handler previous = [] { previousCalled = true; };
    const std::new_handler original = std::set_new_handler(previous);
    MemoryReserve::reserve();
    MemoryReserve::installHandler();
    EXPECT_EQ(MemoryReserve::heldBlocks(), 10);
    EXPECT_EQ(MemoryReserve::previousHandler(), previous);
    std::get_new_handler()();
    EXPECT_EQ(MemoryReserve::heldBlocks(), 0);
    EXPECT_EQ(std::get_new_handler(), previous);
    EXPECT_FALSE(previousCalled);
    std::set_new_handler(original);
}
