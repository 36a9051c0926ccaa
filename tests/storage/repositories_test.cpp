/*
 * Checks the media repositories through their public loads: which items and folders they return,
 * in what order, and how favourites are stored and read back. Small helpers load a repository into
 * a vector and reduce it to titles, so a whole list compares with one string split at bars. The
 * fixture removes the effects and transitions favourites files around each of its tests, because
 * those files are the state that separate repository objects share. A small item model drives the
 * path from a changed favourite to the saved file. The last two tests need no fixture and check
 * the colour items and their brushes.
 */
#include "library/mediafilerepository.h"
#include "library/mediaitemsuuids.h"
#include "storage/effectrepository.h"
#include "storage/favoritessaver.h"
#include "storage/textpresetsrepository.h"
#include "storage/transitionsrepository.h"
#include "tests/support/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

namespace {

// Takes the untranslated titles, so the expected lists do not depend on the language the tests run
// in.
QStringList titles(const QVector<MediaLibraryItem> &items)
{
    QStringList names;
    for (const MediaLibraryItem &item : items)
        names << item.untranslatedTitle;
    return names;
}

// The forwarding reference lets a test pass either a temporary, for a fresh repository, or a named
// one that it has set up first. The vector starts empty, so the result holds just what this one
// load put in.
template<class Repository> QVector<MediaLibraryItem> itemsOf(Repository &&repository)
{
    QVector<MediaLibraryItem> items;
    repository.loadItems(items);
    return items;
}

template<class Repository> QVector<MediaFolder> foldersOf(Repository &&repository)
{
    QVector<MediaFolder> folders;
    repository.loadFolders(folders);
    return folders;
}

// Adjacent literals are joined before the split, so a list broken over several source lines must
// keep the bar at the end of each line but the last. An empty string would give one empty title,
// not an empty list.
QStringList split(const char *names)
{
    return QString::fromUtf8(names).split(QLatin1Char('|'));
}

// Returns void because the ASSERT macros need it. A failed open therefore leaves only this helper,
// and the calling test goes on with the failure recorded. An existing file is truncated.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Each test starts without favourites files.
class Repositories : public ::testing::Test
{
protected:
    // The paths come from the repository, not from a temporary folder, so a file left by one test
    // would be seen by the next. A missing file is fine, as the result of the removal is ignored.
    // A test that saves under a third name needs its own line here.
    void SetUp() override
    {
        QFile::remove(BaseMediaRepository::favoritesFilePath(QStringLiteral("effects")));
        QFile::remove(BaseMediaRepository::favoritesFilePath(QStringLiteral("transitions")));
    }
    void TearDown() override { SetUp(); }
};

// A stand-in for the library model: the library roles and the favoritesChanged signal.
class FavoritesModel : public QStandardItemModel
{
    Q_OBJECT
public:
    // Rows are appended in repository order, so in a model loaded once the row number equals the
    // item's index. Role 256 carries the uuid and role 261 the folder list. The model takes
    // ownership of each row.
    void load(BaseMediaRepository &repository)
    {
        QVector<MediaLibraryItem> items;
        repository.loadItems(items);
        for (const MediaLibraryItem &item : items) {
            auto *row = new QStandardItem;
            row->setData(item.uuid, 256);
            row->setData(QVariant(item.folders), 261);
            appendRow(row);
        }
    }
    bool isFavorite(int row) const
    {
        return index(row, 0).data(261).toStringList().contains(MediaItemsUuids::FavoritesFolder);
    }
    // Changes the folder list under role 261 first and emits afterwards, so a slot that reads the
    // model sees the new state. The signal is sent even if nothing changed. Adding a favourite
    // twice lists the folder twice, and removing it clears both.
    void setFavorite(int row, bool favorite)
    {
        QStringList folders = index(row, 0).data(261).toStringList();
        if (favorite)
            folders << MediaItemsUuids::FavoritesFolder;
        else
            folders.removeAll(MediaItemsUuids::FavoritesFolder);
        setData(index(row, 0), QVariant(folders), 261);
        Q_EMIT favoritesChanged();
    }
Q_SIGNALS:
    // Declaring a signal in a source file needs the generated moc file, which is why it is
    // included at the very end, after this class.
    void favoritesChanged();
};

} // namespace

// The expected list has 37 titles and leaves out Fashion, which has a row in shippedpresets.h. The
// order is part of the check, and the favourites test with the model relies on it for its row
// numbers.
TEST_F(Repositories, EffectsLoadInTheirOwnOrderWithoutFashion)
{
    const QVector<MediaLibraryItem> items = itemsOf(EffectRepository());
    EXPECT_EQ(titles(items),
              split("Pan left|Pan right|Tilt down|Tilt up|Zoom in center|Zoom in left|Zoom in right|Zoom out center|"
                    "Zoom out left|Zoom out right|No effect|TiltShift|Black & White|Old Movie|Vintage|"
                    "Telescopic Blur|Fish-Eye|Anti Fish-Eye|VHS Random|Blur|Pixelate|Color Bokeh|Water Color|Sepia|"
                    "Snowflakes|Split screen|PopArt|Hue Shift|Red Isolation|Green Isolation|Blue Isolation|Blender|"
                    "Blur Edge|Color Effect|Directional Blur|Inner Shadow Box|Random"));
    for (const MediaLibraryItem &item : items) {
        EXPECT_EQ(item.translationContext, QStringLiteral("Repositories_Filters"));
        EXPECT_FALSE(item.folders.contains(MediaItemsUuids::FavoritesFolder));
    }
    const QVector<MediaFolder> folders = foldersOf(EffectRepository());
    ASSERT_EQ(folders.size(), 3);
    // The folder for everything is the one with an empty uuid.
    EXPECT_EQ(folders[0].uuid, QString());
    EXPECT_EQ(folders[0].title, QStringLiteral("All"));
    EXPECT_EQ(folders[1].uuid, MediaItemsUuids::FavoritesFolder);
    EXPECT_EQ(folders[2].uuid, MediaItemsUuids::FiltersFolder);
    EXPECT_EQ(folders[2].title, QStringLiteral("General"));
    for (const MediaFolder &folder : folders)
        EXPECT_TRUE(folder.translationContext.isEmpty() && folder.iconPath.isEmpty() && !folder.canRename &&
                    !folder.canRemove && !folder.dropEnabled);
}

TEST_F(Repositories, TextPresetsFollowTheirOrderFileAndTheFeatureLimit)
{
    const QVector<MediaLibraryItem> all = itemsOf(TextPresetsRepository(false));
    EXPECT_EQ(titles(all), split("No preset|Vacation|Blur|Strobe|Summer|Glass|Adventure|Barcode|Classic|Earthquake|"
                                 "Vertigo|Blockbuster|Cowboy|Book|Massacre|Stone|WildWest|Archive|Mist|Berry|Verda|"
                                 "Magic|Bloom|NightKing|Wild"));
    EXPECT_EQ(all.first().translationContext, QStringLiteral("Repositories_TextPresets"));
    EXPECT_EQ(titles(itemsOf(TextPresetsRepository(true))),
              split("No preset|Glass|Classic|Vertigo|Blockbuster|Cowboy|Book|Massacre|Stone|WildWest|Archive|Mist|"
                    "Berry|Verda|Magic|Bloom|NightKing|Wild"));
    const QVector<MediaFolder> folders = foldersOf(TextPresetsRepository(false));
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(folders[0].title, QStringLiteral("All"));
}

// The positions matter beyond this test: the favourites test takes Dissolve from index 2 and Slide
// from right from index 15.
TEST_F(Repositories, TransitionsFollowTheirOrderFile)
{
    const QVector<MediaLibraryItem> items = itemsOf(TransitionsRepository());
    EXPECT_EQ(titles(items), split("None|Random|Dissolve|Fade to Black|Fade to White|Cross Zoom|Spin 180|Elastic Fall|"
                                   "Elastic Zoom|Edge Bounce|Edge Simple|Warp Simple|Layout|Zoom In|Zoom Out|"
                                   "Slide from right|Slide from top|Slide from left|Slide from bottom|"
                                   "Slide from top-left|Checkerboard|Wipes|Pixelate"));
    const QVector<MediaFolder> folders = foldersOf(TransitionsRepository());
    ASSERT_EQ(folders.size(), 4);
    EXPECT_EQ(folders[3].uuid, MediaItemsUuids::SlidesFolder);
    EXPECT_EQ(folders[3].title, QStringLiteral("Slides"));
    EXPECT_EQ(folders[3].translationContext, QStringLiteral("Repositories_Transitions"));
    EXPECT_EQ(folders[3].iconPath, QStringLiteral(":/svg/transition-icon-slides.svg"));
}

TEST_F(Repositories, OrderListsAndDuplicateNames)
{
    QTemporaryDir dir;
    // Builds the JSON by joining raw strings: the first call writes {"transition": {"uid": "{1}",
    // "name": "Zeta"}}. Nothing is escaped, so the arguments must not contain quotes or
    // backslashes.
    auto preset = [&dir](const char *file, const char *uid, const char *name) {
        writeFile(dir.filePath(QLatin1String(file)),
                  QByteArray(R"({"transition": {"uid": ")") + uid + R"(", "name": ")" + name + R"("}})");
    };
    preset("a.json", "{1}", "Zeta");
    preset("b.json", "{2}", "alpha");
    preset("c.json", "{3}", "Beta");
    preset("d.json", "{4}", "Alpha");
    preset("e.json", "{5}", "Gamma");
    preset("f.json", "{6}", "Gamma"); // same name: one item, the one read later
    writeFile(dir.filePath(QStringLiteral("broken.json")), "{ not json");
    writeFile(dir.filePath(QStringLiteral("#order.json")), R"({"order": ["Zeta", "Nothing", 5, "Zeta", "Beta"]})");

    TransitionsRepository repository;
    repository.setResourceFolder(dir.path());
    const QVector<MediaLibraryItem> items = itemsOf(repository);
    // Zeta and Beta come first, as the order list has them. Its unknown name, its number and its
    // second Zeta add nothing. The unlisted rest follows by name, case-sensitively: Alpha and
    // Gamma sort before alpha because capitals have lower codes. Six readable presets give five
    // items, since the two Gammas share one, and broken.json is skipped.
    EXPECT_EQ(titles(items), split("Zeta|Beta|Alpha|Gamma|alpha"));
    ASSERT_EQ(items.size(), 5);
    // Either uid is accepted, so the test does not depend on the order in which the folder's files
    // are read.
    EXPECT_TRUE(items[3].uuid == QStringLiteral("{5}") || items[3].uuid == QStringLiteral("{6}"));

    // Without an order file every preset follows by name.
    QFile::remove(dir.filePath(QStringLiteral("#order.json")));
    // The same repository object gives a new order once the file is gone, so loading reads the
    // folder again each time.
    EXPECT_EQ(titles(itemsOf(repository)), split("Alpha|Beta|Gamma|Zeta|alpha"));
}

TEST_F(Repositories, FavouritesSurviveAFreshRepository)
{
    const QVector<MediaLibraryItem> shipped = itemsOf(TransitionsRepository());
    const QString dissolve = shipped[2].uuid;
    const QString slide = shipped[15].uuid;
    {
        QVector<MediaLibraryItem> items = shipped;
        // Index 15 is marked before index 2, yet the saved list is expected as Dissolve, then the
        // slide: favourites are stored in item order, not in the order they were marked.
        items[15].folders << MediaItemsUuids::FavoritesFolder;
        items[2].folders << MediaItemsUuids::FavoritesFolder;
        items[4].folders << QStringLiteral("{FF696862-FBB2-4A0F-8895-0A4A590990EE}"); // other case: not a favourite
        TransitionsRepository().updateFavorites(items);
    }
    EXPECT_EQ(TransitionsRepository().loadFavorites(QStringLiteral("transitions")), QStringList({dissolve, slide}));

    const QVector<MediaLibraryItem> reloaded = itemsOf(TransitionsRepository());
    for (const MediaLibraryItem &item : reloaded) {
        const bool favourite = item.uuid == dissolve || item.uuid == slide;
        EXPECT_EQ(item.folders.contains(MediaItemsUuids::FavoritesFolder), favourite) << item.uuid.toStdString();
        if (favourite) {
            EXPECT_EQ(item.folders.last(), MediaItemsUuids::FavoritesFolder); // after the file's own folders
        }
    }
    // Effects keep their own file.
    EXPECT_TRUE(EffectRepository().loadFavorites(QStringLiteral("effects")).isEmpty());
}

// Covers both directions: the exact JSON that saving produces, then what loading makes of damaged
// content.
TEST_F(Repositories, FavouritesFileFormat)
{
    EffectRepository repository;
    const QString path = BaseMediaRepository::favoritesFilePath(QStringLiteral("effects"));
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Kelvaron Video Editor/favorites/effects.json")));
    ASSERT_TRUE(repository.saveFavorites({QStringLiteral("{a}"), QStringLiteral("{b}")}, QStringLiteral("effects")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // Compares parsed objects, so key order and white space do not matter here. The indentation
    // has its own check below.
    EXPECT_EQ(QJsonDocument::fromJson(bytes).object(),
              QJsonObject({{"uuids", QJsonArray({QJsonObject{{"uuid", "{a}"}}, QJsonObject{{"uuid", "{b}"}}})}}));
    EXPECT_TRUE(bytes.contains("\n    ")); // the indented form

    // An empty list leaves a file with an empty "uuids" array.
    ASSERT_TRUE(repository.saveFavorites({}, QStringLiteral("effects")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object(), QJsonObject({{"uuids", QJsonArray()}}));
    file.close();
    EXPECT_TRUE(repository.loadFavorites(QStringLiteral("effects")).isEmpty());

    const struct
    {
        const char *content;
        // In the first case five array entries give five results: an entry that is no object, or
        // has no string under "uuid", becomes an empty string and keeps its place. When the root
        // is no object, "uuids" is no array or the text does not parse, the list is empty.
        QStringList uuids;
    } cases[] = {
        {R"({"uuids": [{"uuid": "{x}"}, 5, {"uuid": 7}, {"other": "{y}"}, {"uuid": "{z}"}]})",
         {QStringLiteral("{x}"), QString(), QString(), QString(), QStringLiteral("{z}")}},
        {R"({"uuids": 5})", {}},
        {R"([{"uuid": "{x}"}])", {}},
        {"{ broken", {}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content);
        // Rewrites the file under the same repository object, so every case also shows that
        // loading goes to the disk and not to a cached list.
        writeFile(path, c.content);
        EXPECT_EQ(repository.loadFavorites(QStringLiteral("effects")), c.uuids);
    }
}

TEST_F(Repositories, AFailedFavouritesWriteIsReported)
{
    // The favourites folder cannot be made: a plain file stands in its place.
    const QString folder = QFileInfo(BaseMediaRepository::favoritesFilePath(QStringLiteral("effects"))).path();
    // The whole folder has to go first, because a file cannot be created under the name of an
    // existing folder.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writeFile(folder, "not a folder");
    EXPECT_FALSE(EffectRepository().saveFavorites({QStringLiteral("{x}")}, QStringLiteral("effects")));
    EXPECT_TRUE(EffectRepository().loadFavorites(QStringLiteral("effects")).isEmpty());
    // The fixture removes only the JSON files, so without this line the plain file would stay and
    // block favourites in later tests.
    QFile::remove(folder);
}

TEST_F(Repositories, AFailedFavouritesWriteLeavesTheOldFile)
{
    TransitionsRepository repository;
    ASSERT_TRUE(repository.saveFavorites({QStringLiteral("{kept}")}, QStringLiteral("transitions")));
    // Starts as true so that the check for false can pass only if the save really ran and reported
    // its failure. It is declared outside the braces to outlive the limit.
    bool saved = true;
    {
        // The disk is full: no file of this process may grow past one byte. Unlike permissions,
        // the limit binds root as well.
        const kvtest::FileSizeLimit full(1);
        ASSERT_TRUE(full.isSet());
        saved = repository.saveFavorites({QStringLiteral("{new}")}, QStringLiteral("transitions"));
    }
    EXPECT_FALSE(saved);
    // Reading back the old entry shows that the failed save neither emptied nor partly overwrote
    // the existing file.
    EXPECT_EQ(repository.loadFavorites(QStringLiteral("transitions")), QStringList{QStringLiteral("{kept}")});
}

// Rows 12 and 20 are both marked and 12 is then unmarked, so only 20 may be a favourite in the
// second run. The inner braces destroy the first model and repository, leaving the file as the
// only link between the two runs.
TEST_F(Repositories, ModelFavouriteChangesReachTheRepositoryAndSurviveARestart)
{
    {
        FavoritesModel model;
        EffectRepository repository;
        model.load(repository);
        saveFavoritesOnChange<EffectRepository>(&model);
        model.setFavorite(12, true); // Black & White
        model.setFavorite(20, true); // Pixelate
        model.setFavorite(12, false);
    }
    // The next run: a fresh repository fills a fresh model.
    FavoritesModel model;
    EffectRepository repository;
    model.load(repository);
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(model.isFavorite(row), row == 20) << row;

    saveFavoritesOnChange<EffectRepository>(&model);
    model.setFavorite(20, false);
    EXPECT_TRUE(EffectRepository().loadFavorites(QStringLiteral("effects")).isEmpty());
    // Removing the last favourite must still write a file with an empty list, not delete it.
    EXPECT_TRUE(QFile::exists(BaseMediaRepository::favoritesFilePath(QStringLiteral("effects"))));
}

// Expects 33 items: 32 colours and gradients at indexes 0 to 31, then the silent audio item at 32.
// The hidden ones, 15 to 19, carry the hidden folder in addition to the colour folder, and in that
// order.
TEST(MediaFileRepository, ColoursGradientsAndSilence)
{
    const QVector<MediaLibraryItem> items = itemsOf(MediaFileRepository());
    ASSERT_EQ(items.size(), 33);
    EXPECT_EQ(items[0].untranslatedTitle, QStringLiteral("White"));
    EXPECT_EQ(items[31].untranslatedTitle, QStringLiteral("Teen Party"));
    for (int i = 0; i < 32; ++i) {
        const MediaLibraryItem &item = items[i];
        SCOPED_TRACE(item.untranslatedTitle.toStdString());
        EXPECT_EQ(item.clipType, Enums::ColorClip);
        EXPECT_EQ(item.translationContext, QStringLiteral("Repositories_Colors"));
        const bool hidden = i >= 15 && i <= 19; // Gradient 1 to 5
        QStringList folders{MediaItemsUuids::ColorSamplesFolder};
        if (hidden)
            folders << MediaItemsUuids::HiddenFolder;
        EXPECT_EQ(item.folders, folders);
        EXPECT_TRUE(item.properties.isEmpty());
        EXPECT_EQ(item.brush, brushForColorItem(item.uuid));
        EXPECT_NE(item.brush.style(), Qt::NoBrush);
    }
    const MediaLibraryItem &silence = items[32];
    EXPECT_EQ(silence.clipType, Enums::AudioClip);
    EXPECT_EQ(silence.uuid, QStringLiteral("5f181365-5301-4242-bbef-cdbcc8b25da2"));
    EXPECT_EQ(silence.folders, QStringList{MediaItemsUuids::HiddenFolder});
    EXPECT_EQ(silence.displayTitle(), QStringLiteral("Без звука"));
    EXPECT_EQ(silence.brush.style(), Qt::NoBrush);

    const QVector<MediaFolder> folders = foldersOf(MediaFileRepository());
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0].uuid, MediaItemsUuids::UsersFolder);
    EXPECT_EQ(folders[0].title, QStringLiteral("Users folder"));
    EXPECT_EQ(folders[1].title, QStringLiteral("Color samples"));
}

// The uuid lookup is case-sensitive: the uuid of white in capitals finds no brush, just as an
// empty string does. QColor(0x141414) is opaque grey, 20 in each channel, because this constructor
// ignores the alpha bits.
TEST(MediaFileRepository, Brushes)
{
    const QBrush white = brushForColorItem(QStringLiteral("{d23c7e9a-dc80-4417-a93e-47a2c98bb54f}"));
    EXPECT_EQ(white.style(), Qt::SolidPattern);
    EXPECT_EQ(white.color(), QColor(255, 255, 255, 255));
    EXPECT_EQ(brushForColorItem(QStringLiteral("{D23C7E9A-DC80-4417-A93E-47A2C98BB54F}")).style(), Qt::NoBrush);
    EXPECT_EQ(brushForColorItem(QString()).style(), Qt::NoBrush);
    EXPECT_EQ(brushForColorItem(QStringLiteral("{35e8d623-a808-4618-aed1-0636ef33ce9e}")).color(), QColor(0x141414));

    const struct
    {
        const char *uuid;
        // Start and end are given on a unit square, and some lie outside it: -0.1 and 1.1 put the
        // end colours beyond the edges.
        QPointF start;
        QPointF final;
        QGradientStops stops;
    } gradients[] = {
        {"{6e014e00-2c94-11e9-b210-d663bd873d93}", {0.5, 1}, {0.5, 0}, {{0, QColor(0xFF0000)}, {1, QColor(0xEEBF16)}}},
        {"{8418c5a6-dd74-11e9-8a34-2a2ae2dbcce4}",
         {0, 1},
         {1, 0},
         {{0, QColor(0xFF9A9E)}, {0.99, QColor(0xFAD0C4)}, {1, QColor(0xFAD0C4)}}},
        {"{8418cbc8-dd74-11e9-8a34-2a2ae2dbcce4}",
         {-0.1, 0.16},
         {1.1, 0.84},
         {{0, QColor(0xF6D365)}, {1, QColor(0xFDA085)}}},
        {"{5a0242a6-de14-11e9-8a34-2a2ae2dbcce4}",
         {0.34, 1.1},
         {0.66, -0.1},
         {{0, QColor(0x13547A)}, {1, QColor(0x80D0C7)}}},
        {"{5a024850-de14-11e9-8a34-2a2ae2dbcce4}",
         {-0.1, 0.84},
         {1.1, 0.16},
         {{0, QColor(0x29323C)}, {1, QColor(0x485563)}}},
        {"{8418d3fc-dd74-11e9-8a34-2a2ae2dbcce4}",
         {0, 0.5},
         {1, 0.5},
         {{0, QColor(0xF78CA0)}, {0.19, QColor(0xF9748F)}, {0.6, QColor(0xFD868C)}, {1, QColor(0xFE9A8B)}}},
        {"{5a024990-de14-11e9-8a34-2a2ae2dbcce4}",
         {0, 0},
         {1, 1},
         {{0, QColor(0xFF057C)}, {0.5, QColor(0x8D0B93)}, {1, QColor(0x321575)}}},
    };
    for (const auto &g : gradients) {
        SCOPED_TRACE(g.uuid);
        const QBrush brush = brushForColorItem(QLatin1String(g.uuid));
        ASSERT_EQ(brush.style(), Qt::LinearGradientPattern);
        // The cast is valid only for a linear gradient, so the style is asserted before it. The
        // pointer belongs to the brush, which is why the brush is kept in a named variable until
        // the checks are done.
        const auto *gradient = static_cast<const QLinearGradient *>(brush.gradient());
        EXPECT_EQ(gradient->start(), g.start);
        EXPECT_EQ(gradient->finalStop(), g.final);
        EXPECT_EQ(gradient->stops(), g.stops);
    }
}

#include "repositories_test.moc"
