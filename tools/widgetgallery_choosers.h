// The gallery page of the name fields and choosers in the editor's theme: the file-name field with
// its message, the editable labels and path fields, the aspect-ratio and sound-device combos with
// their menus open, the font family chooser with its menu (and a search applied), the watermark row
// without and with a picture, and the slide button at rest, half-way and slid out. Written as
// choosers@1x.png and choosers@1.5x.png. Included by widgetgallery.cpp only.
#pragma once

#include "document/doctype.h"
#include "document/document.h"
#include "uilib/anim/canimateionprop.h"
#include "uilib/anim/canimationprogress.h"
#include "uilib/anim/canimationshow2.h"
#include "uilib/edits/clinedit.h"
#include "uilib/popup/cwindowmenu.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/windows/cborder.h"
#include "uilib/windows/cshadowpanel.h"
#include "widgets/aspectratiobutton.h"
#include "widgets/audiodevicescombo.h"
#include "widgets/doctitlelineedit.h"
#include "widgets/editablelabel.h"
#include "widgets/filenamelineedit.h"
#include "widgets/folderlineedit.h"
#include "widgets/fontscombo.h"
#include "widgets/globalfamiliesmenu.h"
#include "widgets/slidebutton.h"
#include "widgets/themeinstaller.h"
#include "widgets/watermarkselector.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <memory>

namespace gallerychoosers {

// Draws one page of live widgets and saves it as a PNG per device pixel ratio. writePages installs
// the theme, then calls page once for each ratio. page builds the widgets on a host, shows it,
// lets pending events run and copies the host into the page image through grab. The menus are
// windows of their own, so they are opened afterwards, one at a time, and added by paintWindow.
// The font family menu is a shared instance with a replaceable clock; page sets up both at its
// start and removes both at its end.
const QColor kPageColor(0x22, 0x26, 0x2C);
const QColor kCaptionColor(0x9A, 0xA3, 0xAE);

inline QImage grab(QWidget &widget, double ratio)
{
    // A layout normally places its children on a later event; activating it now gives them their
    // final geometry before they are drawn.
    if (widget.layout())
        widget.layout()->activate();
    // The buffer is in device pixels: a 700 x 560 widget at ratio 1.5 needs 1050 x 840. The ratio
    // set next lets the drawing keep logical coordinates.
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    // DrawWindowBackground is left out, so parts that nothing paints stay transparent and whatever
    // lies beneath shows through.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A popup window over its drawn shadow, its top-left at `at`.
inline void paintWindow(QPainter &painter, CWindow &window, QPoint at, double ratio)
{
    // The shadow reaches this far beyond the window on all four sides. With a size of 10, a 200 x
    // 100 window gets a 220 x 120 shadow, drawn 10 up and 10 left of the window.
    const int size = window.border()->shadowSize();
    const QSize logical = window.size() + QSize(2 * size, 2 * size);
    QImage shadow = CShadowPanel::shadowImage(logical * ratio, window.border(), ratio);
    shadow.setDevicePixelRatio(ratio);
    painter.drawImage(at - QPoint(size, size), shadow);
    window.setAttribute(Qt::WA_TranslucentBackground);
    painter.drawImage(at, grab(window, ratio));
}

// The point is the left end of the text's baseline, not its top, so a caption at y 22 sits just
// above a widget at y 30. Pen and font are restored for the next caller.
inline void caption(QPainter &painter, QPoint at, const QString &text)
{
    painter.save();
    painter.setPen(kCaptionColor);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    painter.setFont(font);
    painter.drawText(at, text);
    painter.restore();
}

// A portrait picture for the watermark: a sunset in three bands with a sun in the middle one.
inline QString writeWatermarkPicture(const QTemporaryDir &dir)
{
    // Three bands of 80 rows make up the 240. The sun's centre at y 120 with radius 22 covers
    // about 98 to 142, well inside the middle band of 80 to 160.
    QImage image(QSize(120, 240), QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 120, 80), QColor(0x2B, 0x4C, 0x7E));
    painter.fillRect(QRect(0, 80, 120, 80), QColor(0xF2, 0x9E, 0x4C));
    painter.fillRect(QRect(0, 160, 120, 80), QColor(0x1D, 0x3B, 0x2A));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xFF, 0xE0, 0x66));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(60, 120), 22, 22);
    painter.end();
    // The folder is removed together with dir, so the returned path is good only while dir lives.
    const QString path = dir.filePath(QStringLiteral("закат.png"));
    image.save(path);
    return path;
}

// The slide button of a 32 x 32 target that the pointer has just entered, stopped at a point of its
// slide (progress 0, 0.5 or 1 of its OutCubic 200 ms movement), fully faded in.
inline void placeSlide(QWidget *host, QPoint targetAt, double progress)
{
    auto *target = new CButton(1011, QStringLiteral(":/svg/burger.svg"), host);
    target->move(targetAt);
    // page calls this when the host is already visible, and Qt does not show a child added to a
    // visible parent by itself.
    target->show();
    auto *slide = new SlideButton(host, target);
    slide->setStyleType(1010);
    slide->setIcon(QStringLiteral(":/svg/cross-12.svg"));
    slide->setAnimation(AnimationParams(QEasingCurve::OutCubic, 200, QEasingCurve::InCubic, 200, 0.0, 1.0));
    slide->setSlideSize(QSize(0, -30));
    // The picture is taken long before the pointer could have left.
    slide->setHideDelay(60000);
    slide->setVisible(false, false);
    // Goes to the bottom of the host's stack, so the target is painted over it where they overlap.
    slide->lower();
    // underMouse() reads this attribute, so it answers true although no real pointer is there.
    target->setAttribute(Qt::WA_UnderMouse, true);
    const QPoint centre = target->rect().center();
    QEnterEvent enter(centre, centre, target->mapToGlobal(centre));
    // sendEvent delivers at once: the target has handled the enter event before updateSlide is
    // called.
    QApplication::sendEvent(target, &enter);
    slide->updateSlide();
    // OutCubic reaches p at 200 x (1 - cbrt(1 - p)) ms.
    QVariantAnimation *movement = slide->slideProgress()->animator()->animation("progress");
    // Qt can pause only a running animation, so this has to follow the steps above. Once paused,
    // it stays put while page processes events.
    movement->pause();
    // Progress 0.5 gives 200 x (1 - 0.794), rounded to 41 ms; 0 gives 0 and 1 gives the full 200.
    // The formula must change along with the curve and duration set above.
    movement->setCurrentTime(int(std::lround(200.0 * (1.0 - std::cbrt(1.0 - progress)))));
    if (CAnimationShow2::VisibilityAnimator *fade = slide->visibilityAnimator()) {
        QVariantAnimation *fadeIn = fade->animator()->animation("progress");
        fadeIn->pause();
        // Jumping to the end leaves the opacity out of the comparison, so the three buttons differ
        // in position alone.
        fadeIn->setCurrentTime(fadeIn->duration());
    }
}

inline QImage page(double ratio)
{
    // Declared before the host, so it is destroyed after it and the picture exists as long as the
    // widgets given its path.
    QTemporaryDir dir;
    const QString picture = writeWatermarkPicture(dir);
    qint64 nowMs = 0;
    // The clock stands still until nowMs is changed below. It refers to a local variable, so it
    // must be replaced before page returns.
    GlobalFamiliesMenu::setClock([&nowMs] { return nowMs; });
    GlobalFamiliesMenu::create(nullptr, 5, 19, 1066);
    GlobalFamiliesMenu *familiesMenu = GlobalFamiliesMenu::instance();
    GlobalFamiliesMenu::setSearchPlaceholder(QStringLiteral("Поиск шрифта..."));

    QWidget host;
    host.setGeometry(0, 0, 700, 560);

    auto *invalidName = new FileNameLineEdit(QStringLiteral("Отпуск"), &host);
    invalidName->setGeometry(20, 30, 300, 28);
    invalidName->setText(QStringLiteral("a:b*c"));
    auto *validName = new FileNameLineEdit(QString(), &host);
    validName->setGeometry(360, 30, 300, 28);

    auto *label = new EditableLabel(1041, &host);
    label->setGeometry(20, 100, 200, 28);
    label->setText(QStringLiteral("Летний отпуск"));
    auto document = std::make_unique<Document>(DocType::Simple, 16.0 / 9.0);
    document->setTitle(QStringLiteral("Поездка на море с друзьями, июль 2024 года"));
    auto *title = new DocTitleLineEdit(1041, &host);
    title->setGeometry(240, 100, 220, 28);
    title->setDocument(document.get());
    auto *unbound = new DocTitleLineEdit(1041, &host);
    unbound->setGeometry(480, 100, 180, 28);
    unbound->setDocument(document.get());
    // Bound first and then released, which shows the field after losing a document rather than one
    // that never had any.
    unbound->setDocument(nullptr);

    auto *reveal = new FolderLineEdit(FolderLineEdit::Reveal, picture, &host);
    reveal->setGeometry(20, 150, 300, 28);
    auto *chooseFile = new FolderLineEdit(FolderLineEdit::ChooseFile, picture, &host);
    chooseFile->setGeometry(360, 150, 300, 28);

    auto *aspect = new AspectRatioButton(18, 19, QSizePolicy::Preferred, 1);
    // Built without a parent, so it joins the host here, before host.show(), and is then shown and
    // deleted with it.
    aspect->setParent(&host);
    aspect->setGeometry(20, 210, 220, 30);
    aspect->retranslate();
    // The ratio is width over height, so portrait 9:16 is 0.5625.
    aspect->setCurrentRatio(9.0 / 16.0);
    auto *devices = new AudioDevicesCombo(true, true, QSizePolicy::Preferred, 1, &host);
    devices->setGeometry(260, 210, 260, 30);
    devices->retranslate();

    auto *fonts = new FontsCombo(18, &host);
    fonts->setGeometry(20, 270, 240, 30);
    fonts->setFamily(QStringLiteral("DejaVu Sans"));
    auto *otherFonts = new FontsCombo(18, &host);
    otherFonts->setGeometry(280, 270, 240, 30);
    otherFonts->setFamily(QStringLiteral("Liberation Serif"));

    auto *noWatermark = new WatermarkSelector(&host);
    noWatermark->setGeometry(20, 340, 300, 32);
    noWatermark->retranslate();
    auto *withWatermark = new WatermarkSelector(&host);
    withWatermark->setGeometry(360, 340, 300, 32);
    withWatermark->retranslate();
    withWatermark->setFilePath(picture);
    auto *inactive = new WatermarkSelector(&host);
    inactive->setGeometry(20, 400, 300, 32);
    inactive->retranslate();
    inactive->setFilePath(picture);
    inactive->setActive(false);

    host.show();
    QApplication::processEvents();
    placeSlide(&host, QPoint(380, 490), 0.0);
    placeSlide(&host, QPoint(450, 490), 0.5);
    placeSlide(&host, QPoint(520, 490), 1.0);
    QApplication::processEvents();

    // The host fills the top left 700 x 560; the space below and to the right is for the menus. At
    // ratio 1.5 this is 1950 x 1590 pixels.
    QImage image(QSize(1300, 1060) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(kPageColor);
    QPainter painter(&image);
    // Taken before any menu opens, so the choosers appear in their closed state.
    painter.drawImage(QPoint(0, 0), grab(host, ratio));
    caption(painter, QPoint(20, 22), QStringLiteral("FileNameLineEdit: \"a:b*c\" / default name"));
    caption(painter, QPoint(20, 92), QStringLiteral("EditableLabel / DocTitleLineEdit / unbound"));
    caption(painter, QPoint(20, 142), QStringLiteral("FolderLineEdit: reveal (mode 0) / choose a file (mode 2)"));
    caption(painter, QPoint(20, 202), QStringLiteral("AspectRatioButton (9:16) / AudioDevicesCombo"));
    caption(painter, QPoint(20, 262), QStringLiteral("FontsCombo: DejaVu Sans / Liberation Serif"));
    caption(painter, QPoint(20, 332), QStringLiteral("WatermarkSelector: none / a portrait picture"));
    caption(painter, QPoint(20, 392), QStringLiteral("WatermarkSelector: inactive"));
    caption(painter, QPoint(380, 462), QStringLiteral("SlideButton: 0 / 0.5 / 1"));

    // The menus, each opened from its chooser and drawn where the page has room.
    aspect->showMenu();
    // Lets the menu finish its pending layout and show events before paintWindow reads its size.
    QApplication::processEvents();
    paintWindow(painter, *aspect->menu(), QPoint(20, 600), ratio);
    caption(painter, QPoint(20, 592), QStringLiteral("aspect menu"));
    aspect->closeMenu();
    devices->showMenu();
    QApplication::processEvents();
    paintWindow(painter, *devices->menu(), QPoint(280, 600), ratio);
    caption(painter, QPoint(280, 592), QStringLiteral("device menu"));
    devices->closeMenu();

    familiesMenu->popupFor(fonts);
    QApplication::processEvents();
    paintWindow(painter, *familiesMenu, QPoint(720, 30), ratio);
    caption(painter, QPoint(720, 22), QStringLiteral("family menu (DejaVu Sans checked)"));
    familiesMenu->searchEdit()->setText(QStringLiteral("sans"));
    // The text is set while the clock reads 0, then the clock moves on by exactly the filter
    // delay. Emitting the timer's signal by hand then applies the search without real waiting.
    nowMs += GlobalFamiliesMenu::FilterDelayMs;
    QMetaObject::invokeMethod(familiesMenu->filterTimer(), "timeout");
    QApplication::processEvents();
    paintWindow(painter, *familiesMenu, QPoint(1000, 30), ratio);
    caption(painter, QPoint(1000, 22), QStringLiteral("search \"sans\""));
    familiesMenu->hide();
    QApplication::processEvents();
    // The painter must let go of the image before it is returned.
    painter.end();

    // Each call of page creates its own family menu, so this one goes before the next ratio is
    // drawn.
    delete familiesMenu;
    GlobalFamiliesMenu::setClock({});
    return image;
}

// Writes the page at both ratios; returns the number of files it could not write. Installs the theme.
inline int writePages(const QString &folder)
{
    // Lives until the function returns, so it is there for both pages.
    QObject owner;
    ThemeInstaller::install(&owner);
    int failures = 0;
    for (double ratio : {1.0, 1.5}) {
        // The ratio is printed in its shortest form, giving 1x and 1.5x.
        const QString file = QStringLiteral("%1/choosers@%2x.png").arg(folder).arg(ratio);
        // QImage::save does not create folders, so a missing one counts as a failure here. The
        // loop still goes on to the next ratio.
        if (!page(ratio).save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(file));
        }
    }
    return failures;
}

} // namespace gallerychoosers
