// The undo handler on a real project (document/ with its real undo commands) and real buttons, hint
// label, message overlay and key widget, under the editor's theme. The main window is a fake that
// shows a page and a clip. The coalescing timer is fired by hand, never waited for.
#include "widgets/undohandler.h"

#include "document/clipproperties.h"
#include "document/document.h"
#include "document/transitioninfo.h"
#include "foundation/propertykeys.h"
#include "foundation/timepair.h"
#include "foundation/timetriple.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "tests/support/switchingdocumenthost.h"
#include "tests/support/userclick.h"
#include "tests/widgets/fakemainwindow.h"
#include "tests/widgets/themetesting.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettext.h"
#include "widgets/popupoverlay.h"
#include "widgets/uisnapshot.h"

#include <QColor>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QRectF>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QToolTip>
#include <QUndoStack>
#include <QUuid>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

using kvtest::FakeMainWindow;

namespace {

constexpr int FullScreenMessage = 1045;

Time secs(int seconds)
{
    return Time(qint64(seconds) * Time::TicksPerSecond);
}

// Counts the tooltip writes a widget receives: one refresh writes each button's tooltip once.
class ToolTipWrites : public QObject
{
public:
    explicit ToolTipWrites(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTipChange)
            ++count;
        return false;
    }
};

// The main window's central widget: it gets the keys the handler lets through.
class KeyWidget : public QWidget
{
public:
    QList<int> keys;

protected:
    // The modifiers a key combination is typed with are left out.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!QList<int>{Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt, Qt::Key_Meta}.contains(event->key()))
            keys << event->key();
    }
};

class UndoHandlerTest : public themetest::ThemeTest
{
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        window = std::make_unique<KeyWidget>();
        window->resize(600, 400);
        undoButton = new CButton(1010, window.get());
        redoButton = new CButton(1010, window.get());
        undoButton->move(10, 10);
        redoButton->move(50, 10);
        hintLabel = new CWidgetText(window.get());
        hintLabel->setGeometry(100, 10, 300, 20);
        overlay = new PopupOverlay(FullScreenMessage, window.get());
        overlay->setClock([] { return qint64(0); });
        window->show();
        QCoreApplication::processEvents();

        document = std::make_unique<Document>(DocType::Pro, 16.0 / 9.0);
        video.clipType = Enums::VideoClip;
        video.uuid = QUuid::createUuid().toString();
        video.file = QFileInfo(QStringLiteral("/media/landscape.mp4"));
        video.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time(100000000)));
        video.properties.insert(PropertyKeys::ImageSize, QSize(1920, 1080));
        document->libraryModel()->mergeItems({video});
        track = document->mainVideoTrack(true);

        handler = std::make_unique<UndoHandler>(nullptr, &mainWindow);
        // The cases fire the timer themselves; a slow machine must not beat them to it.
        refreshIntervalMs = handler->refreshTimer()->interval();
        handler->refreshTimer()->setInterval(kHeldMs);
        handler->bindWidgets(undoButton, redoButton, hintLabel, overlay, window.get());
        handler->rebind(document.get());
    }
    void TearDown() override
    {
        handler.reset();
        window.reset();
        document.reset();
        ThemeTest::TearDown();
    }

    QString addClip(Time position)
    {
        return document->createClip(Enums::VideoClip, track, video.uuid, position, Time());
    }
    void setVolume(const QString &clip, int volume)
    {
        document->setClipProperty(clip, PropertyKeys::Volume, volume, Enums::DontMerge);
    }
    int volumeOf(const QString &clip) const { return document->clipProperty(clip, PropertyKeys::Volume).toInt(); }

    // The refresh timer fires now, as the event loop would deliver it.
    void fireRefresh()
    {
        QTimer *timer = handler->refreshTimer();
        ASSERT_TRUE(timer->isActive());
        QTimerEvent fired(timer->timerId());
        QCoreApplication::sendEvent(timer, &fired);
    }
    void settle()
    {
        if (handler->refreshTimer()->isActive())
            fireRefresh();
    }
    // A key press as the user makes it on the main window.
    void press(const QKeySequence &sequence)
    {
        const int combined = sequence[0];
        QTest::keyClick(window.get(), Qt::Key(combined & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
    }
    static QKeySequence standardKey(QKeySequence::StandardKey key) { return QKeySequence::keyBindings(key).value(0); }

    FakeMainWindow mainWindow;
    std::unique_ptr<KeyWidget> window;
    CButton *undoButton = nullptr;
    CButton *redoButton = nullptr;
    CWidgetText *hintLabel = nullptr;
    PopupOverlay *overlay = nullptr;
    std::unique_ptr<Document> document;
    MediaLibraryItem video;
    QString track;
    std::unique_ptr<UndoHandler> handler;
    int refreshIntervalMs = 0;
    static constexpr int kHeldMs = 24 * 3600 * 1000;
};

} // namespace

TEST_F(UndoHandlerTest, BurstOfMacrosRefreshesTheButtonsOnceWhenItsTimerFires)
{
    const QString clip = addClip(Time(0));
    settle();
    ToolTipWrites writes(undoButton);
    const QString before = undoButton->toolTip();

    for (int macro = 1; macro <= 3; ++macro) {
        document->beginMacro(QStringLiteral("Шаг %1").arg(macro));
        setVolume(clip, 10 * macro);
        setVolume(clip, 20 * macro);
        document->endMacro();
        EXPECT_TRUE(handler->refreshTimer()->isActive());
    }
    EXPECT_EQ(writes.count, 0) << "nothing refreshes during the burst";
    EXPECT_EQ(undoButton->toolTip(), before);
    EXPECT_EQ(refreshIntervalMs, 100);
    EXPECT_EQ(handler->refreshTimer()->timerType(), Qt::CoarseTimer);

    fireRefresh();
    EXPECT_EQ(writes.count, 1);
    EXPECT_FALSE(handler->refreshTimer()->isActive());
    EXPECT_EQ(undoButton->toolTip(), QStringLiteral("Отменить: Шаг 3"));
    EXPECT_TRUE(undoButton->isEnabled());
    EXPECT_FALSE(redoButton->isEnabled());
    EXPECT_TRUE(redoButton->toolTip().isEmpty());
}

// Library items are placed by a worker inside one macro while the GUI thread turns events: the
// handler must not read the stack the worker is filling, and shows the placement once it has ended.
TEST_F(UndoHandlerTest, AnEditInProgressHoldsTheRefreshUntilItsMacroEnds)
{
    const QString clip = addClip(Time(0));
    document->beginMacro(QStringLiteral("Громкость"));
    setVolume(clip, 30);
    document->endMacro();
    settle();
    ASSERT_EQ(undoButton->toolTip(), QStringLiteral("Отменить: Громкость"));
    ASSERT_TRUE(undoButton->isEnabled());
    std::atomic<bool> placing{true};
    handler->setEditInProgress([&placing] { return placing.load(); });

    document->beginMacro(QStringLiteral("Добавление сцены"));
    addClip(Time(100000000));
    ToolTipWrites writes(undoButton);
    handler->refreshTimer()->start();
    fireRefresh();
    handler->retranslate();
    handler->setFullscreen(false);
    kvtest::userClick(undoButton);
    QCoreApplication::processEvents();

    // Read in the middle of the macro, the stack would have had nothing to undo.
    EXPECT_EQ(writes.count, 0);
    EXPECT_EQ(undoButton->toolTip(), QStringLiteral("Отменить: Громкость"));
    EXPECT_TRUE(undoButton->isEnabled());
    EXPECT_EQ(document->clipsOfTrack(track).size(), 2) << "the click undid nothing while the edit ran";
    EXPECT_TRUE(handler->refreshTimer()->isActive()) << "it looks again after the refresh period";

    document->endMacro();
    placing = false;
    fireRefresh();
    EXPECT_EQ(undoButton->toolTip(), QStringLiteral("Отменить: Добавление сцены"));
    EXPECT_TRUE(undoButton->isEnabled());
}

// A click refreshes at once before it undoes; the step it undid then refreshes after the delay.
TEST_F(UndoHandlerTest, ClickUndoesAndTheTooltipsFollowTheStack)
{
    const QString clip = addClip(Time(0));
    const int original = volumeOf(clip);
    document->beginMacro(QStringLiteral("Громкость"));
    setVolume(clip, 50);
    document->endMacro();
    settle();
    kvtest::userClick(undoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(volumeOf(clip), original);
    fireRefresh();
    EXPECT_EQ(redoButton->toolTip(), QStringLiteral("Повторить: Громкость"));
    EXPECT_TRUE(redoButton->isEnabled());
}

// Every change of a scene's property is one step that names what it changes: the undo button's
// tooltip, the message the undo key shows and the redo button's tooltip after it read the same name.
// The names are the editor's texts for each property; a rotation is no crop, a fade no volume.
TEST_F(UndoHandlerTest, EveryPropertyChangeIsUndoneUnderItsOwnName)
{
    namespace PK = PropertyKeys;
    const QString neighbour = addClip(Time(100000000));
    const Time second(Time::TicksPerSecond);
    ClipProperties::RotateFlipStruct turned;
    turned.angle = 90;
    ClipProperties::PiPGeometryStruct inset;
    inset.width = 0.5;
    inset.height = 0.5;
    TransitionInfo transition;
    transition.dur = second;
    transition.overlappedClip = neighbour;
    transition.libUuid = QUuid::createUuid().toString();
    const QString effect = QUuid::createUuid().toString();
    const struct
    {
        QLatin1String key;
        QVariant value;
        const char *name;
    } changes[] = {
        {PK::ClipPos, QVariant::fromValue(Time(3 * second.ticks())), "Перемещение сцены"},
        {PK::ClipDuration, QVariant::fromValue(Time(4 * second.ticks())), "Изменение длительности"},
        {PK::Speed, 2.0, "Изменение скорости"},
        {PK::LeftTrimSize, QVariant::fromValue(second), "Изменение обрезки"},
        {PK::RightTrimSize, QVariant::fromValue(second), "Изменение обрезки"},
        {PK::LeftRightTrimSize, QVariant::fromValue(TimePair{second, second}), "Изменение обрезки"},
        {PK::PosTrimTriple, QVariant::fromValue(TimeTriple{second, second, second}), "Изменение обрезки"},
        {PK::LeftTransition, QVariant::fromValue(transition), "Смена перехода"},
        {PK::RightTransition, QVariant::fromValue(transition), "Смена перехода"},
        {PK::Contrast, 20, "Изменение контраста"},
        {PK::Brightness, 20, "Изменение яркости"},
        {PK::Hue, 20, "Изменение цветового тона"},
        {PK::Saturation, 20, "Изменение насыщенности"},
        {PK::Opacity, 50, "Изменение прозрачности"},
        {PK::PiPGeometry, QVariant::fromValue(inset), "Изменение вложенного видео"},
        {PK::CropRect, QRectF(0.1, 0.1, 0.5, 0.5), "Изменение кадрирования"},
        {PK::FrameScaleStrategy, QVariant::fromValue(Enums::Crop), "Изменение кадрирования"},
        {PK::RotateFlip, QVariant::fromValue(turned), "Изменение поворота/отражения"},
        {PK::BlurBackground, false, "Изменение размытия фона"},
        {PK::FreeRotate, 15, "Изменение угла наклона"},
        {PK::Volume, 40, "Изменение громкости"},
        {PK::Loop, true, "Изменение зацикливания"},
        {PK::DetachedAudio, true, "Переключение исходного звука"},
        {PK::SmartAudioFade, true, "Переключение автонастройки звука"},
        {PK::FadeIn, QVariant::fromValue(second), "Изменение плавного появления"},
        {PK::FadeOut, QVariant::fromValue(second), "Изменение плавного затухания"},
        {PK::Html, QStringLiteral("<p>Привет</p>"), "Изменение текста"},
        {PK::TextEffects, QStringList{effect}, "Изменение текста"},
        {PK::TextPreset, QUuid::createUuid().toString(), "Изменение стиля текста"},
        {PK::TextPosition, 4, "Изменение позиции текста"},
        {PK::TextSize, 30, "Изменение размера текста"},
        {PK::TextAnimationSpeed, 30, "Изменение скорости анимации текста"},
        {PK::TextColor, QColor(Qt::red), "Изменение цвета текста"},
        {PK::BackColor, QColor(Qt::blue), "Изменение цвета фона"},
        {PK::FontFamily, QStringLiteral("Tahoma"), "Изменение шрифта"},
        {PK::EffectProperties, QVariantMap{{QStringLiteral("strength"), 0.5}}, "Изменение параметров эффекта"},
        {PK::MotionEffects, QStringList{effect}, "Изменение анимации"},
        {PK::VideoEffects, QStringList{effect}, "Изменение фильтров"},
        {PK::Reverse, true, "Обратное воспроизведение сцены"},
        {PK::Autolevels, true, "Автокоррекция цвета"},
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.key.data());
        const QString clip = addClip(Time(0));
        settle();
        const QString name = QString::fromUtf8(change.name);
        document->setClipProperty(clip, change.key, change.value, Enums::DontMerge);
        settle();
        EXPECT_EQ(undoButton->toolTip(), QStringLiteral("Отменить: ") + name);
        overlay->showMessage(QString());
        press(standardKey(QKeySequence::Undo));
        EXPECT_EQ(overlay->text(), QStringLiteral("Отменить: ") + name);
        settle();
        EXPECT_EQ(redoButton->toolTip(), QStringLiteral("Повторить: ") + name);
        press(standardKey(QKeySequence::Redo));
        settle();
    }
}

// Every page of the main window against the Part's list, in and out of full screen.
TEST_F(UndoHandlerTest, ButtonsAreOnOnlyOnEditingPagesAndNeverInFullScreen)
{
    const QString clip = addClip(Time(0));
    setVolume(clip, 50);
    document->undoStack()->undo();
    settle();
    ASSERT_TRUE(document->undoStack()->canUndo());
    ASSERT_TRUE(document->undoStack()->canRedo());

    const QList<QPair<UiEnums::Page, bool>> pages = {
        {UiEnums::None, false},        {UiEnums::MyVideos, false},      {UiEnums::MediaLibrary, true},
        {UiEnums::AddColor, false},    {UiEnums::Prop_General, true},   {UiEnums::Prop_Audio, true},
        {UiEnums::Prop_Trim, false},   {UiEnums::Prop_Crop, true},      {UiEnums::Prop_Text, true},
        {UiEnums::Prop_Filters, true}, {UiEnums::Prop_Duration, false}, {UiEnums::Prop_AudioSilence, false},
        {UiEnums::Prop_Motion, false},
    };
    for (bool fullscreen : {false, true}) {
        handler->setFullscreen(fullscreen);
        for (const auto &page : pages) {
            mainWindow.show(page.first);
            const bool on = page.second && !fullscreen;
            EXPECT_EQ(undoButton->isEnabled(), on) << "page " << page.first << " full screen " << fullscreen;
            EXPECT_EQ(redoButton->isEnabled(), on) << "page " << page.first << " full screen " << fullscreen;
        }
    }
}

TEST_F(UndoHandlerTest, InFullScreenTheUndoKeyPassesOnAndUndoesNothing)
{
    const QString clip = addClip(Time(0));
    settle();
    handler->setFullscreen(true);
    const int steps = document->undoStack()->index();
    press(standardKey(QKeySequence::Undo));
    EXPECT_EQ(document->undoStack()->index(), steps);
    EXPECT_EQ(window->keys.size(), 1) << "the key reaches the window";

    handler->setFullscreen(false);
    press(standardKey(QKeySequence::Undo));
    EXPECT_EQ(document->undoStack()->index(), steps - 1);
    EXPECT_EQ(window->keys.size(), 1) << "the handler took the key";
}

// The keyboard's undo is announced in the overlay, unless the hint label already shows the step
// (the pointer rests on the button); the floating tooltip gives way to the hint label.
TEST_F(UndoHandlerTest, UndoKeyIsAnnouncedUnlessTheHintLabelShowsTheStep)
{
    const QString clip = addClip(Time(0));
    const int original = volumeOf(clip);
    document->beginMacro(QStringLiteral("Громкость"));
    setVolume(clip, 50);
    document->endMacro();
    document->beginMacro(QStringLiteral("Ещё громкость"));
    setVolume(clip, 70);
    document->endMacro();
    settle();

    press(standardKey(QKeySequence::Undo));
    EXPECT_EQ(overlay->text(), QStringLiteral("Отменить: Ещё громкость"));
    EXPECT_EQ(volumeOf(clip), 50);
    settle();

    overlay->showMessage(QString());
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(undoButton, &enter);
    EXPECT_EQ(hintLabel->text(), QStringLiteral("Отменить: Громкость"));
    QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), undoButton->mapToGlobal(QPoint(4, 4)));
    QCoreApplication::sendEvent(undoButton, &help);
    EXPECT_FALSE(QToolTip::isVisible()) << "the hint label stands in for the floating tooltip";
    press(standardKey(QKeySequence::Undo));
    EXPECT_TRUE(overlay->text().isEmpty());
    EXPECT_EQ(volumeOf(clip), original);

    // The label under the pointer follows the stack at the next refresh.
    settle();
    EXPECT_EQ(hintLabel->text(), undoButton->toolTip());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(undoButton, &leave);
    EXPECT_TRUE(hintLabel->text().isEmpty());

    press(standardKey(QKeySequence::Redo));
    EXPECT_EQ(overlay->text(), QStringLiteral("Повторить: Громкость"));
    EXPECT_EQ(volumeOf(clip), 50);
}

// The Part's table: which command types bring their snapshot back in which states. The snapshot
// arrives through the real document's signal; the main window shows another page and clip.
TEST_F(UndoHandlerTest, SnapshotIsAppliedPerCommandAndState)
{
    const DocClipPtr stored = document->clip(addClip(Time(0)));
    const DocClipPtr other = document->clip(addClip(secs(20)));
    UiSnapshot snapshot;
    snapshot.page = UiEnums::Prop_Text;
    snapshot.currentClip = stored;
    const QVariant variant = QVariant::fromValue(snapshot);

    using S = Enums::CommandState;
    const QList<QPair<Enums::CommandType, QList<S>>> table = {
        {Enums::DocAspect, {}},
        {Enums::CreateClip, {S::BeforeUndo, S::AfterUndo, S::BeforeRedo}},
        {Enums::DeleteClip, {S::BeforeUndo, S::BeforeRedo, S::AfterRedo}},
        {Enums::ClipProperty, {S::BeforeUndo, S::AfterUndo, S::BeforeRedo, S::AfterRedo}},
        {Enums::TrackProperty, {S::BeforeUndo, S::AfterUndo, S::BeforeRedo, S::AfterRedo}},
        {Enums::TrackIndex, {S::BeforeUndo, S::AfterUndo, S::BeforeRedo, S::AfterRedo}},
        {Enums::MoveClipToTrack, {S::BeforeUndo, S::AfterUndo, S::BeforeRedo, S::AfterRedo}},
        {Enums::Undefined, {S::BeforeUndo, S::AfterUndo, S::BeforeRedo, S::AfterRedo}},
    };
    for (const auto &row : table) {
        for (S state : {S::BeforeUndo, S::AfterUndo, S::BeforeRedo, S::AfterRedo}) {
            mainWindow.show(UiEnums::MediaLibrary, other);
            mainWindow.applied.clear();
            emit document->applyUiSnapshot(variant, row.first, state);
            const bool applied = row.second.contains(state);
            ASSERT_EQ(mainWindow.applied.size(), applied ? 1 : 0) << "command " << row.first << " state " << state;
            if (applied) {
                EXPECT_EQ(mainWindow.applied[0].first, stored);
                EXPECT_EQ(mainWindow.applied[0].second, UiEnums::Prop_Text);
            }
        }
    }

    // Nothing to do when the interface already shows it, or when the variant is no snapshot.
    mainWindow.show(UiEnums::Prop_Text, stored);
    mainWindow.applied.clear();
    emit document->applyUiSnapshot(variant, Enums::ClipProperty, S::BeforeUndo);
    emit document->applyUiSnapshot(QVariant(42), Enums::ClipProperty, S::BeforeUndo);
    emit document->applyUiSnapshot(QVariant(), Enums::ClipProperty, S::BeforeUndo);
    EXPECT_TRUE(mainWindow.applied.isEmpty());
}

// The real commands of the project: each records the page before its change and the page the
// interface went to with it, then undo and redo bring them back as the table says. A step recorded
// on the trim page comes back on the media library page.
TEST_F(UndoHandlerTest, RealCommandsBringBackThePagesTheyWereMadeOn)
{
    const UiEnums::Page Elsewhere = UiEnums::MyVideos;
    const UiEnums::Page After = UiEnums::Prop_Filters;
    struct Row
    {
        const char *name;
        UiEnums::Page before;
        std::function<void()> edit;
        QList<UiEnums::Page> undoBrings;
        QList<UiEnums::Page> redoBrings;
    };
    const QString existing = addClip(Time(0));
    const QList<Row> rows = {
        {"new scene",
         UiEnums::MediaLibrary,
         [this] { addClip(secs(30)); },
         {After, UiEnums::MediaLibrary},
         {UiEnums::MediaLibrary}},
        {"property",
         UiEnums::Prop_Audio,
         [&] { setVolume(existing, 30); },
         {After, UiEnums::Prop_Audio},
         {UiEnums::Prop_Audio, After}},
        {"property on the trim page",
         UiEnums::Prop_Trim,
         [&] { setVolume(existing, 60); },
         {After, UiEnums::MediaLibrary},
         {UiEnums::MediaLibrary, After}},
        {"aspect ratio", UiEnums::Prop_General, [this] { document->setAspectRatio(4.0 / 3.0); }, {}, {}},
        {"deleted scene",
         UiEnums::Prop_General,
         [&] { document->deleteClip(existing); },
         {After},
         {UiEnums::Prop_General, After}},
    };
    // While a row is recorded the interface follows the edit to another page, as the timeline does.
    bool following = false;
    const auto follow = [&] {
        if (following)
            mainWindow.show(After, mainWindow.currentClip());
    };
    QObject::connect(document.get(), &Document::clipAdded, &mainWindow, follow);
    QObject::connect(document.get(), &Document::clipDeleted, &mainWindow, follow);
    QObject::connect(document.get(), &Document::clipPropertyChanged, &mainWindow, follow);
    QObject::connect(document.get(), &Document::aspectRatioChanged, &mainWindow, follow);

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const DocClipPtr selected = document->clip(existing);
        mainWindow.show(row.before, selected);
        following = true;
        row.edit();
        following = false;

        mainWindow.show(Elsewhere);
        mainWindow.applied.clear();
        document->undoStack()->undo();
        EXPECT_EQ(mainWindow.appliedPages(), row.undoBrings);
        if (!row.undoBrings.isEmpty() && row.undoBrings.last() != After) {
            EXPECT_EQ(mainWindow.applied.last().first, selected) << "the clip selected before the step";
        }

        mainWindow.show(Elsewhere);
        mainWindow.applied.clear();
        document->undoStack()->redo();
        EXPECT_EQ(mainWindow.appliedPages(), row.redoBrings);
    }
}

TEST_F(UndoHandlerTest, WithoutADocumentBothButtonsAreOffAndSilent)
{
    addClip(Time(0));
    settle();
    ASSERT_TRUE(undoButton->isEnabled());
    handler->rebind(nullptr);
    EXPECT_FALSE(undoButton->isEnabled());
    EXPECT_FALSE(redoButton->isEnabled());
    EXPECT_TRUE(undoButton->toolTip().isEmpty());
    EXPECT_TRUE(redoButton->toolTip().isEmpty());
    const int keysBefore = window->keys.size();
    press(standardKey(QKeySequence::Undo));
    EXPECT_EQ(window->keys.size(), keysBefore + 1);
}

// The handler follows the application's current document by its announcement.
TEST_F(UndoHandlerTest, FollowsTheApplicationsCurrentDocument)
{
    kvtest::SwitchingDocumentHost host;
    UndoHandler follower(nullptr, &mainWindow);
    CButton undo(1010, nullptr);
    CButton redo(1010, nullptr);
    follower.bindWidgets(&undo, &redo, nullptr, nullptr, nullptr);
    follower.refreshTimer()->setInterval(kHeldMs);
    host.setCurrentDocument(document.get());
    QCoreApplication::processEvents();
    addClip(Time(0));
    QTimer *timer = follower.refreshTimer();
    ASSERT_TRUE(timer->isActive());
    QTimerEvent fired(timer->timerId());
    QCoreApplication::sendEvent(timer, &fired);
    EXPECT_TRUE(undo.isEnabled());
    EXPECT_FALSE(undo.toolTip().isEmpty());
}
