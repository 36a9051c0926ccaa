// The about box on Qt's offscreen platform: the libraries it names against what their own packages
// and the linked FFmpeg say, the site link from the organisation domain, and a title bar a user can
// still use.

#include "app/dialogs/aboutdialog2.h"

#include "tests/app/dialogtesting.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/ctitlebar.h"

#include <QCoreApplication>
#include <QProcess>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <gtest/gtest.h>

namespace {

// Asks the pkg-config tool for a module's version. The result is empty when the tool cannot be
// started or takes longer than 30 seconds, and also when it prints nothing to standard output, as
// for an unknown module. The exit code is not looked at, so callers have to check for an empty
// text.
QString pkgConfigVersion(const QString &module)
{
    QProcess process;
    process.start(QStringLiteral("pkg-config"), {QStringLiteral("--modversion"), module});
    if (!process.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The component row that starts with the name, or an empty text.
QString rowOf(const AboutDialog2 &dialog, const QString &name)
{
    // The first match wins. The separator after the name is part of the comparison, so "Qt" does
    // not pick up a row whose name only begins with those letters.
    for (CWidgetText *label : dialog.componentLabels()) {
        if (label->text().startsWith(name + QStringLiteral(", версия ")))
            return label->text();
    }
    return QString();
}

class AboutDialogTest : public dialogtest::DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The organisation domain belongs to the whole process, so a case that changes it would
        // otherwise affect the ones that run later.
        m_domain = QCoreApplication::organizationDomain();
    }
    void TearDown() override
    {
        QCoreApplication::setOrganizationDomain(m_domain);
        DialogTest::TearDown();
    }
    QString m_domain;
};

} // namespace

TEST_F(AboutDialogTest, NamesTheLinkedLibrariesWithTheVersionsTheirPackagesGive)
{
    AboutDialog2 dialog(nullptr);
    // Qt and FFmpeg report the version of the library loaded at run time; the other four are
    // looked up by their pkg-config module names, which can differ from the name shown, as "epoxy"
    // does for libepoxy.
    const struct
    {
        const char *name;
        QString version;
    } libraries[] = {
        {"Qt", QString::fromLatin1(qVersion())},
        {"FFmpeg", QString::fromLatin1(av_version_info())},
        {"PulseAudio libpulse", pkgConfigVersion("libpulse")},
        {"libepoxy", pkgConfigVersion("epoxy")},
        {"Fontconfig", pkgConfigVersion("fontconfig")},
        {"XCB", pkgConfigVersion("xcb")},
    };
    for (const auto &library : libraries) {
        SCOPED_TRACE(library.name);
        // Stops here when a version could not be found, because the row comparison below would
        // then fail without telling the real cause.
        ASSERT_FALSE(library.version.isEmpty());
        const QString row = rowOf(dialog, QString::fromLatin1(library.name));
        // The " <span" after the version marks its end: with 1.2 expected, a row that says 1.2.3
        // does not pass.
        EXPECT_TRUE(row.startsWith(QString::fromLatin1(library.name) + ", версия " + library.version + " <span"))
            << row.toStdString();
        EXPECT_TRUE(row.contains("(") && !row.contains("лицензия не указана")) << row.toStdString();
    }
    // The licence the linked FFmpeg states of itself is the one shown.
    const QString ffmpeg = rowOf(dialog, QStringLiteral("FFmpeg"));
    // The bracket before and the full stop after make this match the whole licence text and not
    // just a part of it.
    EXPECT_TRUE(ffmpeg.contains("(" + QString::fromLatin1(avformat_license()) + ".")) << ffmpeg.toStdString();
    EXPECT_TRUE(rowOf(dialog, QStringLiteral("Qt")).contains("(LGPL-3"));
}

TEST_F(AboutDialogTest, ShowsTheProductTheSiteLinkAndAUsableTitleBar)
{
    // Set before the dialog is built: the link is expected to exist, or to be missing, as soon as
    // the constructor is done, as the last check of this case shows.
    QCoreApplication::setOrganizationDomain(QStringLiteral("kelvaron.example"));
    AboutDialog2 dialog(nullptr);
    dialog.show();
    // Lets the pending show and layout events run, so that the sizes measured below are those of a
    // laid-out window.
    QApplication::processEvents();
    QStringList texts;
    for (CWidgetText *label : dialog.findChildren<CWidgetText *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Kelvaron Видео Редактор")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Версия: ") + QCoreApplication::applicationVersion()));
    EXPECT_TRUE(texts.contains(QStringLiteral("Разрабочик: ") + QCoreApplication::organizationName()));
    EXPECT_TRUE(texts.contains(QStringLiteral("Экспортируйте готовое видео с настраиваемым качеством")));
    ASSERT_TRUE(dialog.siteLink());
    EXPECT_TRUE(dialog.siteLink()->text().contains("href='https://kelvaron.example'"));
    EXPECT_TRUE(dialog.siteLink()->text().contains("Сайт программы"));
    EXPECT_EQ(dialog.contentWidget()->width(), 576);

    // The title bar is as high as any dialog's, and the dialog fits a screen.
    CDialog plain(nullptr);
    // A bare dialog gives the reference height, so the check holds whatever height the style gives
    // title bars. It is shown and laid out first, like the dialog it is compared with.
    plain.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.titleBar()->height(), plain.titleBar()->height());
    EXPECT_LT(dialog.height(), 2000);
    EXPECT_TRUE(dialog.titleBar()->closeButton()->isVisible());

    QCoreApplication::setOrganizationDomain(QString());
    AboutDialog2 withoutSite(nullptr);
    EXPECT_EQ(withoutSite.siteLink(), nullptr) << "a build without a site names none";
}

TEST_F(AboutDialogTest, CloseButtonEndsTheModalRun)
{
    AboutDialog2 dialog(nullptr);
    EXPECT_EQ(dialog.closeButton()->text(), QStringLiteral("Закрыть"));
    // Has to be arranged before exec(), which does not return until the dialog is closed; a click
    // placed after it would never be reached.
    dialogtest::whenShown([&dialog] { kvtest::userClick(dialog.closeButton()); });
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_FALSE(dialog.isVisible());
}
