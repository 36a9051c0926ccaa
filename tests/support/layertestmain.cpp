// The main of the test programs of the layers below the shell. Such a program links only its own layer
// and the layers below it (an upward call is a link error there, as in the libraries), so it cannot run
// inside the editor's application object: this main makes what the program's layers need and no more.
// KV_TEST_LAYER, set by tests/CMakeLists.txt, names the program's layer.

#define KV_LAYER_PLATFORM 0
#define KV_LAYER_FOUNDATION 1
#define KV_LAYER_UILIB 2
#define KV_LAYER_LIBRARY 3
#define KV_LAYER_DOCUMENT 4
#define KV_LAYER_STORAGE 5
#define KV_LAYER_RENDER 6
#define KV_LAYER_TITLES 7
#define KV_LAYER_ENGINE 8
#define KV_LAYER_WIDGETS 9
// Siblings: neither reaches the other.
#define KV_LAYER_PAGES 10
#define KV_LAYER_PROPERTIES 10
#define KV_LAYER_TIMELINE 11

#ifndef KV_TEST_LAYER
#error "KV_TEST_LAYER names the layer of the test program"
#endif

#include "tests/support/testenvironment.h"

#if KV_TEST_LAYER >= KV_LAYER_UILIB
#include "uilib/capplicaiton.h"
#else
#include <QGuiApplication>
#endif
#if KV_TEST_LAYER >= KV_LAYER_FOUNDATION
#include "foundation/processorcount.h"
#endif
#if KV_TEST_LAYER >= KV_LAYER_DOCUMENT
#include "document/metatypes.h"
#include "tests/support/presethost.h"
#endif
#if KV_TEST_LAYER >= KV_LAYER_ENGINE
#include "engine/core.h"
#include "engine/import/mediaimporter.h"
#include "library/imediaimporter.h"
#endif
#if KV_TEST_LAYER >= KV_LAYER_WIDGETS
#include "foundation/iprogresswindow.h"
#include "widgets/progressdialog.h"
#endif

#include <QThreadPool>

#include <gtest/gtest.h>

// Each program gets its own temporary HOME and XDG folders and the offscreen platform, as every test
// program does.
int main(int argc, char *argv[])
{
    kvtest::isolateUserFolders();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
#if KV_TEST_LAYER >= KV_LAYER_UILIB
    // The UI library's application object: the numeric locale, the hooks, the settings object the
    // settings provider is handed through.
    CApplicaiton app(argc, argv);
#else
    QGuiApplication app(argc, argv);
#endif
#if KV_TEST_LAYER >= KV_LAYER_FOUNDATION
    // As the editor sizes it: the processors this process may use, not the machine's.
    QThreadPool::globalInstance()->setMaxThreadCount(usableProcessorCount());
#endif
    kvtest::applyApplicationConventions();
#if KV_TEST_LAYER >= KV_LAYER_DOCUMENT
    // Clip properties, queued signals and the settings carry these types.
    registerMetaTypes();
    // The preset libraries the clips that refer to presets look their items up in.
    kvtest::PresetHost presets;
    IDocumentHost::setInstance(&presets);
#endif
#if KV_TEST_LAYER >= KV_LAYER_ENGINE
    // A file-size limit must fail the write, not end the program.
    core::ignoreFileSizeSignal();
    IMediaImporter::setProvider([] { return core::instance().mediaImporter(); });
#endif
#if KV_TEST_LAYER >= KV_LAYER_WIDGETS
    // Long jobs of the lower layers show their progress in the widgets' progress window.
    IProgressWindow::setProvider([] { return ProgressDialog::instance(); });
#endif
    const int result = RUN_ALL_TESTS();
#if KV_TEST_LAYER >= KV_LAYER_WIDGETS
    // The progress window is a widget: it goes while the application object still exists.
    IProgressWindow::setProvider({});
    ProgressDialog::releaseInstance();
#endif
#if KV_TEST_LAYER >= KV_LAYER_ENGINE
    // The engine's thumbnail jobs and importer end while the application object and Qt's image
    // plugins they read with still exist.
    core::instance().shutdown();
    IMediaImporter::setProvider({});
#endif
#if KV_TEST_LAYER >= KV_LAYER_DOCUMENT
    IDocumentHost::setInstance(nullptr);
#endif
    return result;
}
