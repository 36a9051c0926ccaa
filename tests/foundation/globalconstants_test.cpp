/*
 * Pins the literal file, folder and key names, so that changing a constant's value fails here, and
 * checks that a storage root set on one thread is seen on another.
 */
#include "foundation/globalconstants.h"

#include <QThread>
#include <gtest/gtest.h>

TEST(GlobalConstants, StorageNamesAndRoot)
{
    EXPECT_EQ(StorageNames::DocumentFileName, QLatin1String("document.json"));
    EXPECT_EQ(StorageNames::CurrentRoot, QLatin1String("documents_v4"));
    EXPECT_EQ(StorageNames::olderRoots(), (QStringList{"documents_v3", "documents_v2", "documents"}));
    EXPECT_EQ(StorageNames::PreviewCacheFolder, QLatin1String("previewcache"));

    EXPECT_TRUE(StorageNames::storageRootPath().isEmpty());
    QThread *setter = QThread::create([] { StorageNames::setStorageRootPath(QStringLiteral("/x/documents_v4")); });
    setter->start();
    // Deleting a QThread that still runs is fatal, and the wait also orders the write before the
    // read below.
    setter->wait();
    delete setter;
    EXPECT_EQ(StorageNames::storageRootPath(), QStringLiteral("/x/documents_v4"));
    // The root is shared by the process; emptying it restores the state this test expects at its
    // start.
    StorageNames::setStorageRootPath(QString());
}

TEST(GlobalConstants, KeysStoredInFiles)
{
    EXPECT_EQ(DocumentKeys::AspectRatioV2, QLatin1String("AspectRatioV2"));
    EXPECT_EQ(DocumentKeys::TrackIndexes, QLatin1String("TrackIndexes"));
    EXPECT_EQ(PresetKeys::OrderFile, QLatin1String("#order.json"));
    EXPECT_EQ(PresetKeys::TranslationContext, QLatin1String("translation_context"));
}
