// The gallery page of the message boxes: the box that CSystemTools::messageBox builds, for each icon
// type (error, default, question), without and with the remember check box, and a text-input box.
// A second page shows the warnings a failed export, save or recording puts up, with long Russian
// paths and the system's reason, as the export dialog shows them. Each box is grabbed while it runs
// and then closed. Included by widgetgallery.cpp only.
#pragma once

#include "engine/export/exportjob.h"
#include "foundation/mediafilecheck.h"
#include "foundation/systemerror.h"
#include "uilib/csystemtools.h"
#include "uilib/windows/cdialogmessage.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPair>
#include <QTimer>
#include <QVector>

#include <cerrno>
#include <functional>
#include <vector>

namespace gallerymessages {

// Runs ask (which shows a box modally) and grabs the box at the ratio from inside its loop.
inline QImage grabBox(const std::function<void()> &ask, double ratio)
{
    // The call to ask blocks until its box closes, so the work is done by a timer that fires
    // inside the box's own event loop: it finds the box, renders it and closes it, which lets ask
    // return. If ask returns without a box having been found, the result is a null image.
    QImage image;
    QTimer poll;
    // Capturing by reference is sound because poll, and the connection with it, ends with this
    // function, after image has received its picture.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<CDialogMessage *>(widget);
            // Other top-level widgets, and a box that is built but not yet visible, are passed
            // over; the next tick looks again.
            if (!box || !box->isVisible())
                continue;
            // One box per call: with the timer stopped, no later tick can grab or close another.
            poll.stop();
            image = QImage(box->size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            // Whatever the box leaves unpainted stays transparent and lets the page's background
            // through.
            image.fill(Qt::transparent);
            box->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
            // Ends the modal loop in place of a user's click. Without it ask would never return
            // and the page would hang here.
            box->done(0);
            return;
        }
    });
    // Must be started before ask, because nothing after ask runs while the box is open.
    poll.start(10);
    ask();
    return image;
}

// One entry of the grid. Nothing is shown when a cell is made; layOut calls ask later, so a
// closure stored here has to hold its own copies of what it uses.
struct Cell
{
    QString caption;
    std::function<void()> ask;
};

// The boxes grabbed in a grid of two columns, each under its caption.
inline QImage layOut(const std::vector<Cell> &cells, double ratio);

// Three icon types with two boxes each, plus the text input, make seven cells. As the grid fills
// row by row, each type has a row of its own, with the plain box on the left and the one with the
// check box on the right.
inline QImage renderPage(double ratio)
{
    const QString remember = QStringLiteral("Больше не показывать");
    std::vector<Cell> cells;
    for (int type : {int(CSystemTools::ErrorIcon), int(CSystemTools::DefaultIcon), int(CSystemTools::QuestionIcon)}) {
        cells.push_back({QStringLiteral("icon type %1").arg(type), [type] {
                             CSystemTools::instance().messageBox(
                                 QStringLiteral("Не удалось открыть файл «отпуск.mp4»."), QString(), type);
                         }});
        cells.push_back({QStringLiteral("icon type %1, remember box").arg(type), [type, remember] {
                             // A local is enough here: the call gets its address, and the closure
                             // does not return before the box has closed.
                             bool checked = true;
                             CSystemTools::instance().messageBox(
                                 QStringLiteral("Удалить клип из проекта?"), QStringLiteral("Удаление"), type,
                                 QStringLiteral("Нет"), QStringLiteral("Да"), QString(), remember, &checked);
                         }});
    }
    cells.push_back({QStringLiteral("text input"), [] {
                         QString name = QStringLiteral("Мой фильм");
                         CSystemTools::instance().textInputBox(QStringLiteral("Имя проекта"), QString(), name,
                                                               CSystemTools::NotEmptyTextInput);
                     }});

    return layOut(cells, ratio);
}

// The warnings of failed exports, saves and recordings, as the export dialog and the storage show
// them: the step's text, then the file or folder and the system's reason.
inline QImage renderFailurePage(double ratio)
{
    const QString video = QStringLiteral("/home/anna/Видео/Отпуск на море 2024 — финальная версия.mp4");
    const QString stick = QStringLiteral("/media/anna/USB-ФЛЕШКА/Отпуск.webm");
    // Pairs of caption and box text. The error codes are passed in as constants, so no disk has to
    // fill up and no file has to exist. The export texts are built by exportjob's functions; the
    // project, import and recording sentences are spelled out here, so a change to their wording
    // elsewhere does not reach this page. The arg calls with two values fill both places in one
    // pass, so a percent sign in a name cannot be taken for a placeholder.
    const QVector<QPair<QString, QString>> boxes = {
        {QStringLiteral("export: disk full"),
         exportjob::writeFailureText(exportjob::videoWriteErrorText(), video, ENOSPC)},
        {QStringLiteral("export: folder gone"),
         exportjob::createFailureText(exportjob::encoderErrorText(), stick, ENOENT)},
        {QStringLiteral("export: no rights"),
         exportjob::createFailureText(exportjob::encoderErrorText(), video, EACCES)},
        {QStringLiteral("export: file too large at the end"),
         exportjob::writeFailureText(exportjob::finishErrorText(), stick, EFBIG)},
        {QStringLiteral("export: a clip's file is gone"),
         exportjob::mediaFileErrorText(QStringLiteral("/home/anna/Видео/море/GOPR0042.MP4"),
                                       MediaFileCheck::text(MediaFileCheck::Missing))},
        {QStringLiteral("export: a clip's file does not decode"),
         exportjob::mediaFileErrorText(QStringLiteral("/home/anna/Музыка/песня.mp3"),
                                       QStringLiteral("файл повреждён или его формат не поддерживается"))},
        {QStringLiteral("project save failed"), QStringLiteral("Не удалось сохранить проект «%1»: %2.")
                                                    .arg(QStringLiteral("Проект №3"), SystemError::text(ENOSPC))},
        {QStringLiteral("project copy failed"), QStringLiteral("Не удалось создать копию проекта «%1»: %2.")
                                                    .arg(QStringLiteral("Отпуск на море"), SystemError::text(ENOSPC))},
        {QStringLiteral("import: media not copied"),
         QStringLiteral("Не удалось загрузить проект: не удалось скопировать его файлы в папку «%1» (%2).")
             .arg(QStringLiteral("/home/anna/Видео/Из архива"), SystemError::text(ENOSPC))},
        {QStringLiteral("import: project not written"),
         QStringLiteral("Не удалось загрузить проект: его не удалось записать в папку проектов (%1).")
             .arg(SystemError::text(ENOSPC))},
        {QStringLiteral("recording failed"),
         QStringLiteral("Не удалось записать звук в файл «%1»: %2.")
             .arg(QStringLiteral("/home/anna/Видео/голос.wav"), SystemError::text(EFBIG))},
    };
    std::vector<Cell> cells;
    for (const auto &box : boxes) {
        // The closure keeps its own copy of the text, as it runs in layOut after this loop has
        // ended.
        const QString text = box.second;
        cells.push_back(
            {box.first, [text] { CSystemTools::instance().messageBox(text, QStringLiteral("Предупреждение!"), 7); }});
    }
    return layOut(cells, ratio);
}

// Works in two passes, because the size of the page depends on the largest box: first every box is
// run and grabbed, one after another, then the page is allocated and the pictures are placed.
inline QImage layOut(const std::vector<Cell> &cells, double ratio)
{
    std::vector<QImage> boxes;
    QSize cellSize(0, 0);
    for (const Cell &cell : cells) {
        boxes.push_back(grabBox(cell.ask, ratio));
        // Image sizes are in device pixels; dividing by the ratio gives logical ones. Width and
        // height grow separately: boxes of 400 x 200 and 300 x 250 make a cell of 400 x 250.
        cellSize = cellSize.expandedTo(boxes.back().size() / ratio);
    }
    constexpr int kCaption = 22;
    constexpr int kGap = 24;
    constexpr int kColumns = 2;
    // Rounds up, so that an odd last cell still gets a row: 7 cells give (7 + 2 - 1) / 2 = 4 rows,
    // 11 give 6.
    const int rows = int(cells.size() + kColumns - 1) / kColumns;
    // A gap precedes the first column and follows each one: with cells 400 wide, 24 + 2 * (400 +
    // 24) = 872. Rows work the same way, with the caption's height added to each.
    const QSize pageSize(kGap + kColumns * (cellSize.width() + kGap),
                         kGap + rows * (cellSize.height() + kCaption + kGap));
    QImage page(pageSize * ratio, QImage::Format_ARGB32_Premultiplied);
    page.setDevicePixelRatio(ratio);
    page.fill(QColor(0xF4, 0xF4, 0xF4));
    QPainter painter(&page);
    for (size_t i = 0; i < cells.size(); ++i) {
        // For cells of 400 x 200, i = 3 is column 1, row 1: x = 24 + 424 = 448, y = 24 + 246 =
        // 270.
        const QPoint at(kGap + int(i % kColumns) * (cellSize.width() + kGap),
                        kGap + int(i / kColumns) * (cellSize.height() + kCaption + kGap));
        painter.setPen(Qt::black);
        painter.drawText(QRect(at, QSize(cellSize.width(), kCaption)), Qt::AlignLeft | Qt::AlignVCenter,
                         cells[i].caption);
        painter.setPen(QColor(0, 0, 0, 60));
        // The frame follows this box's own size, not the cell's. Moving the top left corner out by
        // one puts the line just outside the picture on all four sides, so the image drawn next
        // does not cover it.
        painter.drawRect(QRect(at + QPoint(0, kCaption), boxes[i].size() / ratio).adjusted(-1, -1, 0, 0));
        painter.drawImage(at + QPoint(0, kCaption), boxes[i]);
    }
    return page;
}

} // namespace gallerymessages
