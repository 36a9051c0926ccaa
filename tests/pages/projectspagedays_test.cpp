// The day groups of the projects page: which group a project lands in (its local day, in the zone
// the test names), the order of groups and tiles as the user sees them, and how both follow new,
// removed and re-saved projects, midnight and a change of daylight-saving time.
#include "tests/pages/projectspagetesting.h"

#include <QLocale>

using namespace kvtest;

namespace {

// The vertical order on screen of the groups and, in each, the horizontal order of its tiles.
void expectShownInLayoutOrder(MyVideosLibrary *page)
{
    int lastGroupTop = -1;
    for (MyVideosGroupWidget *group : page->groups()) {
        const int top = group->mapTo(page, QPoint()).y();
        EXPECT_GT(top, lastGroupTop) << group->headerText().toStdString();
        lastGroupTop = top;
        int lastLeft = -1;
        for (MyVideosClipWidget *tile : group->tiles()) {
            EXPECT_GT(tile->x(), lastLeft) << tile->document()->title().toStdString();
            lastLeft = tile->x();
        }
    }
}

// The default locale for the life of the object; the previous one comes back after it.
class DefaultLocale
{
public:
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

} // namespace

TEST_F(ProjectsPageTest, TodayAboveYesterdayWithTheNewerProjectFirst)
{
    projectAt(local(15, 18), QStringLiteral("Вчерашний"));
    projectAt(local(16, 9), QStringLiteral("Утренний"));
    projectAt(local(16, 11), QStringLiteral("Полуденный"));
    testNow() = local(16, 12).toUTC();
    MyVideosLibrary *page = makePage();
    page->show();
    QApplication::processEvents();

    EXPECT_EQ(pageText(page),
              QStringList({QStringLiteral("Сегодня: Полуденный, Утренний"), QStringLiteral("Вчера: Вчерашний")}));
    expectShownInLayoutOrder(page);
}

TEST_F(ProjectsPageTest, OlderDaysAreHeadedByTheirDateAndKeepTheirPlaceWhenProjectsComeAndGo)
{
    const DefaultLocale russian(QLocale(QLocale::Russian, QLocale::Russia));
    MyVideosLibrary *page = makePage();
    Document *december10 = projectAt(local(10, 8), QStringLiteral("Десятое"));
    projectAt(local(12, 8), QStringLiteral("Двенадцатое"));
    Document *today = projectAt(local(16, 8), QStringLiteral("Сегодняшний"));
    // A project of a day between the others arrives later (an import, a copy).
    projectAt(local(11, 8), QStringLiteral("Одиннадцатое"));
    testNow() = local(16, 12).toUTC();
    for (MyVideosGroupWidget *group : page->groups())
        group->retranslate();

    const QStringList shown = headers(page);
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0], QStringLiteral("Сегодня"));
    EXPECT_TRUE(shown[1].contains(QStringLiteral("12 декабря 2026"))) << shown[1].toStdString();
    EXPECT_TRUE(shown[2].contains(QStringLiteral("11 декабря 2026"))) << shown[2].toStdString();
    EXPECT_TRUE(shown[3].contains(QStringLiteral("10 декабря 2026"))) << shown[3].toStdString();

    // Removing the last project of a day takes its group away and leaves the others in order.
    page->removeDocument(december10);
    page->removeDocument(today);
    EXPECT_EQ(titlesOf(page->groups().first()), QStringList({QStringLiteral("Двенадцатое")}));
    EXPECT_EQ(page->groups().size(), 2);
    EXPECT_EQ(page->tileOf(today), nullptr);
}

TEST_F(ProjectsPageTest, SavingAnOlderProjectMovesItToTodayAndDropsItsEmptyDay)
{
    Document *older = projectAt(local(15, 20), QStringLiteral("Вчерашний"));
    projectAt(local(16, 9), QStringLiteral("Утренний"));
    testNow() = local(16, 12).toUTC();
    MyVideosLibrary *page = makePage();
    page->show();
    shell->setCurrentDocument(older);
    QApplication::processEvents(); // the page follows the current project from the next turn

    older->undoStack()->push(new TouchCommand);
    EXPECT_EQ(older->modifiedTime(), testNow());
    EXPECT_EQ(pageText(page), QStringList({QStringLiteral("Сегодня: Вчерашний, Утренний")}));
    EXPECT_EQ(page->selectedTile(), page->tileOf(older)) << "the moved tile stays selected";

    // A later save the same day moves it to the front again.
    shell->setCurrentDocument(shell->storage->documents().at(1));
    QApplication::processEvents();
    testNow() = local(16, 13).toUTC();
    shell->current->undoStack()->push(new TouchCommand);
    EXPECT_EQ(pageText(page), QStringList({QStringLiteral("Сегодня: Утренний, Вчерашний")}));
}

// The day is the local one: late in the evening west of Greenwich is already tomorrow in UTC.
TEST_F(ProjectsPageTest, TheDayIsTakenInTheLocalZoneNotInUtc)
{
    zone = QTimeZone(QByteArrayLiteral("America/New_York"));
    Document *lateYesterday = projectAt(QDateTime(QDate(2026, 12, 15), QTime(23, 59), zone), QStringLiteral("Поздний"));
    ASSERT_EQ(lateYesterday->modifiedTime().toUTC().date(), QDate(2026, 12, 16)) << "the fixture's point";
    testNow() = QDateTime(QDate(2026, 12, 16), QTime(10, 0), zone).toUTC();
    MyVideosLibrary *page = makePage();

    EXPECT_EQ(pageText(page), QStringList({QStringLiteral("Вчера: Поздний")}));
}

TEST_F(ProjectsPageTest, MidnightAndADaylightSavingChangeMoveTheHeadersAndTheDays)
{
    // Berlin moves its clocks from 02:00 to 03:00 on 29 March 2026.
    zone = QTimeZone(QByteArrayLiteral("Europe/Berlin"));
    const auto berlin = [this](int day, int hour, int minute) {
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute), zone);
    };
    projectAt(berlin(28, 23, 30), QStringLiteral("До полуночи"));
    Document *afterMidnight = projectAt(berlin(29, 0, 30), QStringLiteral("После полуночи"));
    projectAt(berlin(29, 3, 10), QStringLiteral("После перевода"));
    ASSERT_EQ(afterMidnight->modifiedTime().toUTC().date(), QDate(2026, 3, 28)) << "UTC is still on the 28th";
    testNow() = berlin(29, 12, 0).toUTC();
    MyVideosLibrary *page = makePage();
    EXPECT_EQ(pageText(page), QStringList({QStringLiteral("Сегодня: После перевода, После полуночи"),
                                           QStringLiteral("Вчера: До полуночи")}));

    // The next day's first minutes, 22:30 UTC after the change: today becomes yesterday.
    testNow() = berlin(30, 0, 30).toUTC();
    page->retranslate();
    shell->setCurrentDocument(afterMidnight);
    QApplication::processEvents();
    afterMidnight->undoStack()->push(new TouchCommand);
    const QStringList shown = pageText(page);
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0], QStringLiteral("Сегодня: После полуночи"));
    EXPECT_EQ(shown[1], QStringLiteral("Вчера: После перевода"));
    EXPECT_TRUE(shown[2].endsWith(QStringLiteral(": До полуночи"))) << shown[2].toStdString();
    EXPECT_FALSE(shown[2].startsWith(QStringLiteral("Вчера"))) << "the day before yesterday has its date";
}
