#pragma once

#include "document/docclip.h"
#include "document/document.h"
#include "timeline/simpletimelineclipwidget.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>

class AudioMoveHandle;
class AudioPopup;
class CButton;
class CropPopupButton;
class CWindowMenu;
class DurationPopupButton;
class MotionPopupButton;
class SimpleTimelineClipWidget;
class SimpleTimelineTransitionButton;

// The state of one timeline tile, shared by its behaviour (simpletimelineclipwidget.cpp) and its
// painting (simpletimelineclipwidgetpaint.cpp).
class SimpleTimelineClipWidget::Private
{
public:
    QWidget *trackRow = nullptr;
    QPointer<Document> document;
    DocClipPtr clip;
    DocClipPtr textClip;

    QRect lastVisibleRect;
    QMargins buttonMargins;
    int spacing = 4;

    QPointer<CropPopupButton> cropButton;
    QPointer<MotionPopupButton> motionButton;
    QPointer<CButton> filterButton;
    QPointer<SimpleTimelineTransitionButton> transitionButton;
    QPointer<DurationPopupButton> durationButton;
    // Where the transition button lives, whether the buttons exist now, and what they are to show
    // when they are made again.
    QPointer<QWidget> transitionParent;
    bool partsShown = true;
    bool transitionShown = true;
    double buttonsOpacity = 1.0;

    QString title;
    bool titleElided = false;
    QRect editTextRect;
    bool loop = false;
    bool silence = false;
    AudioMoveHandle *moveHandle = nullptr;

    QRect durationLabelRect;
    bool durationLabelFits = false;
    QMargins pictureMargins;
    QPixmap durationLabel;
    QPixmap speedLabel;
    double speed = 1.0;

    QColor background;
    QColor titleColor;
    QFont titleFont;
    QMargins audioTextMargins;
    QMargins audioGridMargins;
    QSize pictureSize{180, 220};
    QSize audioSize{168, 26};
    int tileSpacing = 1;
    int loopGap = 7;
    int badgeRadius = 5;
    QColor badgeBackground{Qt::black};
    QColor badgeIcon{Qt::white};

    int lastThumbState = 0;
    QPointer<AudioPopup> audioPopup;
    QPointer<SimpleTimelineClipWidget> audioPopupCopy;
    QTimer reopenTimer;
    // While the popup is open: the pointer may leave both windows without a mouse event reaching the
    // application (another program's window takes it), so its place is also looked at regularly.
    QTimer hoverPollTimer;
    QPointer<CWindowMenu> contextMenu;

    bool fileMissing() const { return clip && clip->isFileMissing(); }
    Enums::ClipType clipType() const { return clip ? clip->type() : Enums::UndefinedClip; }
};
