// The gallery page of the message boxes: the box that CSystemTools::messageBox builds, for each icon
// type (error, default, question), without and with the remember check box, and a text-input box.
// Each box is grabbed while it runs and then closed. Included by widgetgallery.cpp only.
#pragma once

#include "uilib/csystemtools.h"
#include "uilib/windows/cdialogmessage.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <functional>
#include <vector>

namespace gallerymessages {

// Runs ask (which shows a box modally) and grabs the box at the ratio from inside its loop.
inline QImage grabBox(const std::function<void()> &ask, double ratio)
{
    QImage image;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<CDialogMessage *>(widget);
            if (!box || !box->isVisible())
                continue;
            poll.stop();
            image = QImage(box->size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            box->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
            box->done(0);
            return;
        }
    });
    poll.start(10);
    ask();
    return image;
}

inline QImage renderPage(double ratio)
{
    struct Cell
    {
        QString caption;
        std::function<void()> ask;
    };
    const QString remember = QStringLiteral("Больше не показывать");
    std::vector<Cell> cells;
    for (int type : {int(CSystemTools::ErrorIcon), int(CSystemTools::DefaultIcon), int(CSystemTools::QuestionIcon)}) {
        cells.push_back({QStringLiteral("icon type %1").arg(type), [type] {
                             CSystemTools::instance().messageBox(
                                 QStringLiteral("Не удалось открыть файл «отпуск.mp4»."), QString(), type);
                         }});
        cells.push_back({QStringLiteral("icon type %1, remember box").arg(type), [type, remember] {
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

    std::vector<QImage> boxes;
    QSize cellSize(0, 0);
    for (const Cell &cell : cells) {
        boxes.push_back(grabBox(cell.ask, ratio));
        cellSize = cellSize.expandedTo(boxes.back().size() / ratio);
    }
    constexpr int kCaption = 22;
    constexpr int kGap = 24;
    constexpr int kColumns = 2;
    const int rows = int(cells.size() + kColumns - 1) / kColumns;
    const QSize pageSize(kGap + kColumns * (cellSize.width() + kGap),
                         kGap + rows * (cellSize.height() + kCaption + kGap));
    QImage page(pageSize * ratio, QImage::Format_ARGB32_Premultiplied);
    page.setDevicePixelRatio(ratio);
    page.fill(QColor(0xF4, 0xF4, 0xF4));
    QPainter painter(&page);
    for (size_t i = 0; i < cells.size(); ++i) {
        const QPoint at(kGap + int(i % kColumns) * (cellSize.width() + kGap),
                        kGap + int(i / kColumns) * (cellSize.height() + kCaption + kGap));
        painter.setPen(Qt::black);
        painter.drawText(QRect(at, QSize(cellSize.width(), kCaption)), Qt::AlignLeft | Qt::AlignVCenter,
                         cells[i].caption);
        painter.setPen(QColor(0, 0, 0, 60));
        painter.drawRect(QRect(at + QPoint(0, kCaption), boxes[i].size() / ratio).adjusted(-1, -1, 0, 0));
        painter.drawImage(at + QPoint(0, kCaption), boxes[i]);
    }
    return page;
}

} // namespace gallerymessages
