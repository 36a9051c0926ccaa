// The gallery page of the start and the long tasks: the splash as the program shows it, the progress
// window at 0 % and 37 %, after a cancel (its dots mid-sweep) and while a project copy is made (the
// dots, no pause), a page frame with its toolbar and footer, and a message overlay. Included by
// widgetgallery.cpp only.
#pragma once

#include "uilib/anim/canimationwidget.h"
#include "uilib/app/cstartscreen.h"
#include "uilib/cicon.h"
#include "uilib/ciconrepo.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettext.h"
#include "widgets/metroprogressbar.h"
#include "widgets/pagetoolbar.h"
#include "widgets/pagewithtoolbar.h"
#include "widgets/popupoverlay.h"
#include "widgets/progressdialog.h"
#include "widgets/splashprogressbar.h"
#include "widgets/splashscreen.h"
#include "widgets/themeinstaller.h"

#include <QApplication>
#include <QBoxLayout>
#include <QImage>
#include <QPainter>

#include <memory>

namespace galleryprogress {

// A window or widget drawn as it would be on screen, at the ratio.
inline QImage grab(QWidget &widget, double ratio)
{
    if (widget.layout())
        widget.layout()->activate();
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

// The splash of showSplashScreen, its picture rendered at the ratio as a screen of that ratio gets it,
// the highlight a quarter of its way on.
inline QImage splashPicture(double ratio)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(KV_APP_VERSION));
    CStartScreen *splash = showSplashScreen(60000, false);
    if (!splash)
        return QImage();
    if (CIcon *picture = CIconRepo::instance().icon(QStringLiteral(":/splash.svg")))
        splash->setPixmap(picture->pixmap(ratio, QSize(), QColor(), 1));
    if (auto *bar = splash->findChild<SplashProgressBar *>()) {
        bar->animation().pause();
        bar->animation().setCurrentTime(500);
    }
    const QImage image = grab(*splash, ratio);
    delete splash;
    return image;
}

// A progress window at 0 %, at 37 %, cancelled at 37 % (the bar busy again until the task ends) or over
// a project copy (an amount of work it does not know, nothing to pause), with the bar's clock held so
// that the dots stand still.
inline QImage dialogPicture(double ratio, int state)
{
    ProgressDialog dialog;
    qint64 nowMs = 0;
    dialog.bar()->setClock([&nowMs] { return nowMs; });
    dialog.reset();
    switch (state) {
    case 0:
        dialog.threadSafeSetWindowTitle(QStringLiteral("Подготовка файлов…"));
        dialog.setRange(0, 100);
        dialog.setValue(0);
        break;
    case 1:
        dialog.threadSafeSetWindowTitle(QStringLiteral("Экспорт проекта…"));
        dialog.setRange(0, 100);
        dialog.setValue(37);
        break;
    case 2:
        dialog.threadSafeSetWindowTitle(QStringLiteral("Экспорт проекта…"));
        dialog.setRange(0, 100);
        dialog.setValue(37);
        dialog.startProgress();
        dialog.done(ProgressDialog::CancelButton);
        break;
    default:
        // As the projects page's copy shows it.
        dialog.threadSafeSetWindowTitle(QStringLiteral("Копирование проекта…"));
        dialog.setPauseButtonVisible(false);
        break;
    }
    dialog.startProgress();
    // The buttons' disabled fade at its end, as the user sees it a moment after the cancel.
    for (CButton *button : {dialog.pauseButton(), dialog.cancelButton()}) {
        if (!button->isEnabled())
            button->stateAnimation()->setDisabledProgress(1.0);
    }
    dialog.resize(dialog.preferredSize());
    grab(dialog, ratio);
    nowMs += 875;
    const QImage image = grab(dialog, ratio);
    dialog.finishProgress();
    return image;
}

inline QImage pagePicture(double ratio)
{
    // Styled once its footer is built, as a page does at the end of its constructor.
    PageWithToolbar page(1034, PageToolbar::WithTitle, nullptr, true);
    page.toolbar()->setTitle(QStringLiteral("Медиатека"));
    auto *add = new CButton(1001, page.toolbar());
    add->setText(QStringLiteral("Добавить файлы"));
    page.toolbar()->buttonsLayout()->addWidget(add);
    page.toolbar()->buttonsLayout()->addStretch();
    auto *text = new CWidgetText(1021, page.contentWidget());
    text->setText(QStringLiteral("Перетащите сюда видео, фото и музыку"));
    text->setAlignment(Qt::AlignCenter);
    page.contentLayout()->addWidget(text);
    page.setFooterButtons(PageWithToolbar::Reset | PageWithToolbar::Cancel | PageWithToolbar::Apply);
    page.footerButton(PageWithToolbar::Reset)->setText(QStringLiteral("Сбросить"));
    page.footerButton(PageWithToolbar::Cancel)->setText(QStringLiteral("Отмена"));
    page.footerButton(PageWithToolbar::Apply)->setText(QStringLiteral("Применить"));
    page.applyStyle();
    page.resize(520, 260);
    return grab(page, ratio);
}

inline QImage overlayPicture(double ratio)
{
    QWidget anchor;
    anchor.resize(320, 120);
    PopupOverlay overlay(1064, &anchor);
    overlay.showMessage(QStringLiteral("Отменено: Обрезка"));
    overlay.resize(overlay.sizeHint());
    return grab(overlay, ratio);
}

inline QImage renderPage(double ratio)
{
    // Everything drawn in the editor's theme, which goes again with its owner.
    QObject themeOwner;
    ThemeInstaller::install(&themeOwner);
    const QList<QImage> top = {splashPicture(ratio)};
    const QList<QImage> middle = {dialogPicture(ratio, 0), dialogPicture(ratio, 1), dialogPicture(ratio, 2),
                                  dialogPicture(ratio, 3)};
    const QList<QImage> bottom = {pagePicture(ratio), overlayPicture(ratio)};
    const auto rowSize = [ratio](const QList<QImage> &row) {
        QSize size(8, 0);
        for (const QImage &part : row) {
            size.rwidth() += int(part.width() / ratio) + 16;
            size.setHeight(qMax(size.height(), int(part.height() / ratio)));
        }
        return size;
    };
    const QList<QList<QImage>> rows = {top, middle, bottom};
    QSize pageSize(0, 8);
    for (const QList<QImage> &row : rows) {
        const QSize size = rowSize(row);
        pageSize.setWidth(qMax(pageSize.width(), size.width()));
        pageSize.rheight() += size.height() + 16;
    }
    QImage page(pageSize * ratio, QImage::Format_ARGB32_Premultiplied);
    page.setDevicePixelRatio(ratio);
    page.fill(QColor(0x5A, 0x60, 0x68));
    QPainter painter(&page);
    int y = 8;
    for (const QList<QImage> &row : rows) {
        int x = 8;
        for (const QImage &part : row) {
            painter.drawImage(QPoint(x, y), part);
            x += int(part.width() / ratio) + 16;
        }
        y += rowSize(row).height() + 16;
    }
    return page;
}

} // namespace galleryprogress
