// The gallery page of the toolbar popups in the editor's theme, each opened by its button as a user
// opens it: the leading silence at 1:30.033 and at its longest (60:59.999, for a silence of 75
// minutes), the crop presets for a clip with black bars and for a custom crop, the duration of a
// 3-second scene, and the motions of a scene without one. Written as properties@1x.png and
// properties@1.5x.png by writeAtRatios. Included by widgetgallery.cpp only.
#pragma once

#include "document/document.h"
#include "foundation/propertykeys.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibrarymodel.h"
#include "properties/audiosilencepopup.h"
#include "properties/audiosilencepopupbutton.h"
#include "properties/croppopup.h"
#include "properties/croppopupbutton.h"
#include "properties/durationpopup.h"
#include "properties/durationpopupbutton.h"
#include "properties/motionpopup.h"
#include "properties/motionpopupbutton.h"
#include "widgetgallery_choosers.h"
#include "widgets/themeinstaller.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QUuid>

#include <memory>

namespace galleryproperties {

// Carries one popup's result from open() to page(). logicalSize counts device-independent pixels
// and includes the shadow, so page() lays the shots out without regard to the ratio. A popup that
// did not open leaves a null picture, and page() then draws its caption alone.
struct Shot
{
    QString caption;
    QImage picture;
    QSize logicalSize;
};

// Clicks the button as a user does and pictures the popup that opened, over its shadow.
inline Shot open(CButton *button, const QString &caption, double ratio)
{
    button->click();
    // Handling one event can post another, so several passes give the popup time to lay itself out
    // before it is pictured.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // The cast gives null both when no popup is up and when the active one is not a CWindow; both
    // end in the "did not open" shot.
    auto *popup = qobject_cast<CWindow *>(QApplication::activePopupWidget());
    if (!popup)
        return {caption + QStringLiteral(" (did not open)"), QImage(), QSize()};
    // The shadow lies outside the window's own size, so its margin is added on both sides: a 200 x
    // 100 popup with a shadow of 10 needs 220 x 120.
    const int shadow = popup->border()->shadowSize();
    const QSize logical = popup->size() + QSize(2 * shadow, 2 * shadow);
    QImage image(logical * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels. Clearing it also lets the page colour show through
    // around the shadow.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is copied into the returned Shot.
        QPainter painter(&image);
        gallerychoosers::paintWindow(painter, *popup, QPoint(shadow, shadow), ratio);
    }
    // The popup has to be gone before the next call, or activePopupWidget() could find this one
    // again.
    popup->hide();
    QApplication::processEvents();
    return {caption, image, logical};
}

// Expects the theme to be installed already, which renderPage() does. It builds a small document,
// puts the four buttons on a toolbar, opens their popups one at a time and then lays the pictures
// out in a row above the toolbar.
inline QImage page(double ratio)
{
    // Declared before the toolbar, so it is destroyed after the buttons that were given a pointer
    // to it.
    auto document = std::make_unique<Document>(DocType::Simple, 16.0 / 9.0);
    MediaLibraryItem photo;
    photo.clipType = Enums::PhotoClip;
    photo.uuid = QUuid::createUuid().toString();
    photo.properties.insert(PropertyKeys::ImageSize, QSize(640, 480));
    MediaLibraryItem silence;
    silence.clipType = Enums::AudioClip;
    silence.uuid = MediaItemsUuids::SilenceItem;
    MediaLibraryItem sound;
    sound.clipType = Enums::AudioClip;
    sound.uuid = QUuid::createUuid().toString();
    sound.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time::fromMsecs(20000)));
    // The clips below name these items by uuid, so the library gets them first.
    document->libraryModel()->mergeItems({photo, silence, sound});
    const QString videoTrack = document->mainVideoTrack(true);
    const QString audioTrack = document->mainAudioTrack(true);
    const Time shortSilence = Time::fromMsecs(90033);
    const Time longSilence = Time::fromMsecs(75 * 60 * 1000);
    const DocClipPtr scene = document->clip(
        document->createClip(Enums::PhotoClip, videoTrack, photo.uuid, Time::fromMsecs(0), Time::fromMsecs(3000)));
    document->createClip(Enums::AudioClip, audioTrack, silence.uuid, Time::fromMsecs(0), shortSilence);
    // Each sound starts where the silence before it ends. In milliseconds the audio track runs:
    // silence 0 to 90033, sound to 110033, silence to 4610033, sound to 4630033.
    const DocClipPtr afterShort = document->clip(
        document->createClip(Enums::AudioClip, audioTrack, sound.uuid, shortSilence, Time::fromMsecs(20000)));
    document->createClip(Enums::AudioClip, audioTrack, silence.uuid, shortSilence + Time::fromMsecs(20000),
                         longSilence);
    const DocClipPtr afterLong = document->clip(
        document->createClip(Enums::AudioClip, audioTrack, sound.uuid,
                             shortSilence + Time::fromMsecs(20000) + longSilence, Time::fromMsecs(20000)));

    // The toolbar the buttons stand in, as the main window's timeline bar holds them.
    QWidget toolbar;
    toolbar.setGeometry(0, 600, 420, 48);
    auto *silenceButton = new AudioSilencePopupButton(1017, QStringLiteral(":/svg/duration.svg"), &toolbar);
    auto *cropButton = new CropPopupButton(&toolbar);
    auto *durationButton = new DurationPopupButton(1017, ":/svg/duration.svg", &toolbar);
    auto *motionButton = new MotionPopupButton(1017, ":/svg/motion-toolbar-20.svg", &toolbar);
    int x = 12;
    // The casts give the braced list one element type. The buttons land at x = 12, 112, 212 and
    // 312.
    for (CButton *button : {static_cast<CButton *>(silenceButton), static_cast<CButton *>(cropButton),
                            static_cast<CButton *>(durationButton), static_cast<CButton *>(motionButton)}) {
        button->move(x, 8);
        x += 100;
    }
    toolbar.show();
    QApplication::processEvents();
    const QImage toolbarPicture = gallerychoosers::grab(toolbar, ratio);

    QList<Shot> shots;
    // The button gets the sound that follows the silence, not the silence clip itself, and gets it
    // before the click that opens the popup.
    silenceButton->setClip(document.get(), afterShort);
    shots << open(silenceButton, QStringLiteral("silence 1:30.033"), ratio);
    silenceButton->setClip(document.get(), afterLong);
    shots << open(silenceButton, QStringLiteral("silence 75 min"), ratio);
    cropButton->setCropPreset(CropLogic::BlackBars, 1);
    shots << open(cropButton, QStringLiteral("crop: black bars"), ratio);
    cropButton->setCropPreset(CropLogic::Custom, 2);
    shots << open(cropButton, QStringLiteral("crop: custom, bars at the sides"), ratio);
    durationButton->setClip(scene);
    shots << open(durationButton, QStringLiteral("duration of a 3 s scene"), ratio);
    motionButton->setClip(document.get(), scene);
    shots << open(motionButton, QStringLiteral("motion: no effect"), ratio);

    // Starts with the left margin; each shot then adds its width and a gap of 16. Two shots 200
    // wide give 16 + 216 + 216 = 448.
    int width = 16;
    int height = 0;
    for (const Shot &shot : shots) {
        width += shot.logicalSize.width() + 16;
        height = qMax(height, shot.logicalSize.height());
    }
    width = qMax(width, toolbar.width() + 32);
    // With shots 300 high the page is 420 high: pictures from 32 to 332, the toolbar from 356 to
    // 404, and 16 left below it.
    QImage image(QSize(width, height + 48 + toolbar.height() + 24) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(gallerychoosers::kPageColor);
    QPainter painter(&image);
    int left = 16;
    for (const Shot &shot : shots) {
        gallerychoosers::caption(painter, QPoint(left, 20), shot.caption);
        if (!shot.picture.isNull())
            painter.drawImage(QPoint(left, 32), shot.picture);
        // Must advance by the same step as the width sum above, or the last shots would run off
        // the page.
        left += shot.logicalSize.width() + 16;
    }
    const int toolbarTop = height + 56;
    gallerychoosers::caption(painter, QPoint(16, toolbarTop - 6),
                             QStringLiteral("buttons: silence, crop preset (custom), duration, motion"));
    painter.fillRect(QRect(QPoint(16, toolbarTop), toolbar.size()), QColor(0x17, 0x1A, 0x1E));
    painter.drawImage(QPoint(16, toolbarTop), toolbarPicture);
    return image;
}

// The page in the editor's theme.
inline QImage renderPage(double ratio)
{
    // A local, so it outlives the whole of page(): the image is finished before owner is
    // destroyed.
    QObject owner;
    ThemeInstaller::install(&owner);
    return page(ratio);
}

} // namespace galleryproperties
