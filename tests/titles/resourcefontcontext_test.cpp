/*
 * Builds font folders on disk, or takes the one in the resources, and checks what a
 * ResourceFontContext collects from them. createFontCollection searches a folder and the folders
 * below it, registers the .ttf files that Qt accepts and fills the caller's collection with their
 * paths, font ids and families. The registered fonts then belong to the process-wide Qt font
 * database, which is why the tests compare ids across contexts and look families up through
 * QFontDatabase and QRawFont.
 */
#include "titles/resourcefontcontext.h"

#include "tests/support/testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QRawFont>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const char *const SansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char *const MonoPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A font folder laid out like the shipped one: fonts in subfolders, other files beside them.
class FontFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFile::exists(SansPath) || !QFile::exists(MonoPath))
            KV_SKIP_WITHOUT_DEPENDENCY("DejaVu fonts are not installed (scripts/setup.sh installs them)");
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("Sans"));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("Mono/static"));
        ASSERT_TRUE(QFile::copy(SansPath, m_dir.filePath("Sans/Sans-Regular.ttf")));
        ASSERT_TRUE(QFile::copy(MonoPath, m_dir.filePath("Mono/static/Mono-Regular.ttf")));
        ASSERT_TRUE(QFile::copy(MonoPath, m_dir.filePath("Mono/static/Mono-Regular.otf"))); // not ".ttf"
        // The name matches *.ttf but the content does not, so only the attempt to register it can
        // rule this file out.
        QFile broken(m_dir.filePath("Broken.ttf"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a font at all");
        broken.close();
        QFile empty(m_dir.filePath("Empty.ttf"));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(FontFolder, EveryTtfBelowTheFolderIsRegisteredAndFoundByFamily)
{
    ResourceFontContext context;
    // S_FALSE stands for no registration yet; creating the first collection turns it into S_OK.
    EXPECT_EQ(context.registrationResult(), S_FALSE);
    ResourceFontCollection collection;
    ASSERT_EQ(context.createFontCollection(m_dir.path(), &collection), S_OK);
    EXPECT_EQ(context.registrationResult(), S_OK);

    // The two real fonts, one two folders down; the broken, empty and ".otf" files are left out.
    ASSERT_EQ(collection.files().size(), 2);
    // The checks by index need the files in a fixed order, Mono before Sans, and families()
    // follows that same order.
    EXPECT_TRUE(collection.files().at(0).path.endsWith("Mono/static/Mono-Regular.ttf"));
    EXPECT_TRUE(collection.files().at(1).path.endsWith("Sans/Sans-Regular.ttf"));
    EXPECT_EQ(collection.families(), (QStringList{"DejaVu Sans Mono", "DejaVu Sans"}));
    EXPECT_TRUE(collection.hasFamily("dejavu SANS mono"));
    EXPECT_EQ(collection.familyName("dejavu sans"), "DejaVu Sans");
    EXPECT_FALSE(collection.hasFamily("Six Caps"));
    EXPECT_TRUE(collection.familyName("Six Caps").isEmpty());

    for (const ResourceFontCollection::FontFile &file : collection.files())
        EXPECT_EQ(QFontDatabase::applicationFontFamilies(file.fontId), file.families);
    // QRawFont reports the font Qt really loaded, so a silent fallback to another family would
    // show here.
    QRawFont raw = QRawFont::fromFont(QFont(collection.familyName("DejaVu Sans Mono"), 20));
    EXPECT_EQ(raw.familyName(), "DejaVu Sans Mono");
}

TEST_F(FontFolder, FilesRegisterOncePerProcessWhateverTheNumberOfContexts)
{
    ResourceFontCollection first;
    ResourceFontCollection second;
    ResourceFontContext a;
    ResourceFontContext b;
    ASSERT_EQ(a.createFontCollection(m_dir.path(), &first), S_OK);
    // Filling the same collection again must replace its content: appended files would make four
    // here against two in second.
    ASSERT_EQ(a.createFontCollection(m_dir.path(), &first), S_OK);
    ASSERT_EQ(b.createFontCollection(m_dir.path(), &second), S_OK);
    ASSERT_EQ(first.files().size(), second.files().size());
    for (int i = 0; i < first.files().size(); ++i)
        EXPECT_EQ(first.files().at(i).fontId, second.files().at(i).fontId);
}

TEST(ResourceFontContext, AFolderWithoutFontsGivesAnEmptyCollection)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ResourceFontContext context;
    ResourceFontCollection collection;
    EXPECT_EQ(context.createFontCollection(dir.path(), &collection), S_OK);
    EXPECT_TRUE(collection.isEmpty());
    EXPECT_TRUE(collection.families().isEmpty());
    // A folder that does not exist counts as one without fonts, not as an error, while a null
    // output is refused.
    EXPECT_EQ(context.createFontCollection(dir.filePath("missing"), &collection), S_OK);
    EXPECT_TRUE(collection.isEmpty());
    EXPECT_EQ(context.createFontCollection(dir.path(), nullptr), E_INVALIDARG);
}

// Whatever fonts the resources hold (none is fine), each one registers and lends its family.
TEST(ResourceFontContext, TheShippedResourceFontsAllRegister)
{
    QStringList shipped;
    QDirIterator it(ResourceFontContext::resourceFolder(), {"*.ttf"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        shipped.append(it.next());

    ResourceFontContext context;
    ResourceFontCollection collection;
    ASSERT_EQ(context.createFontCollection(ResourceFontContext::resourceFolder(), &collection), S_OK);
    // A file that Qt refused would be left out of the collection, so equal counts mean that none
    // was; with no shipped fonts this is 0 against 0.
    EXPECT_EQ(collection.files().size(), shipped.size());
    const QStringList installed = QFontDatabase().families();
    for (const QString &family : collection.families())
        EXPECT_TRUE(installed.contains(family, Qt::CaseInsensitive)) << family.toStdString();
}
