// Renders every widget of the UI library in its main states (normal, hover, pressed, checked,
// disabled) at device pixel ratio 1 and 2 into PNG files for a person to look at. Each state is set
// on the widget's state animation at its end value, so the pictures show the resting look.
// Usage: widgetgallery [output folder]   (default: ./widgetgallery)
#include "uilib/anim/canimationinactive.h"
#include "uilib/anim/canimationwidget.h"
#include "uilib/capplicaiton.h"
#include "uilib/cicon.h"
#include "uilib/edits/cdoublespin.h"
#include "uilib/edits/clinedit.h"
#include "uilib/edits/cspinbox.h"
#include "uilib/edits/ctextedit.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/paint/cpaintcontext.h"
#include "uilib/progress/cprogressbar.h"
#include "uilib/slider/cslider.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cdelimiter.h"
#include "uilib/widgets/cpanel.h"
#include "uilib/widgets/cwidgeticon.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/widgets/cwidgettexticon.h"
#include "uilib/windows/cborder.h"
#include "uilib/windows/cdialog.h"
#include "uilib/windows/cdialogmessage.h"
#include "uilib/windows/cshadowpanel.h"
#include "uilib/windows/ctitlebar.h"
#include "uilib/windows/cwindow.h"
#include "widgetgallery_choosers.h"
#include "widgetgallery_dnd.h"
#include "widgetgallery_lists.h"
#include "widgetgallery_messages.h"
#include "widgetgallery_popups.h"
#include "widgetgallery_progress.h"
#include "widgetgallery_properties.h"
#include "widgetgallery_propertyeditor.h"
#include "widgetgallery_resizer.h"
#include "widgetgallery_slider.h"
#include "widgetgallery_theme.h"
#include "widgetgallery_tiles.h"
#include "widgetgallery_titlebar.h"
#include "widgetgallery_update.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QPainter>
#include <QStyleOption>

#include <cstdio>
#include <functional>

namespace {

const QColor kAccent(0x45, 0x8B, 0xCF);
const QColor kBackground(0xF4, 0xF4, 0xF4);
constexpr int kCellWidth = 180;
constexpr int kCellHeight = 44;
const char *const kStateNames[] = {"normal", "hover", "pressed", "checked", "disabled"};
constexpr int kStates = 5;

// A drawn "play" glyph standing in for an icon file, so the gallery needs no resources.
class GlyphIcon : public CIcon
{
public:
    GlyphIcon() { setDefaultSize(QSize(16, 16)); }
    bool isValid() const override { return true; }
    QPixmap pixmap(double ratio, const QSize &size, const QColor &color, quint32) const override
    {
        QPixmap pixmap(size * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color.isValid() ? color : QColor(Qt::black));
        const QPolygonF triangle(
            {QPointF(3, 2), QPointF(size.width() - 2, size.height() / 2.0), QPointF(3, size.height() - 2)});
        painter.drawPolygon(triangle);
        return pixmap;
    }
};

void styleButton(CButtonDraw &button)
{
    button.setPadding(QMargins(10, 4, 10, 4));
    button.setBorderWidths(QMargins(1, 1, 1, 1));
    button.setCornerRadii(CornerRadii(4));
    button.setBackgroundColors(CStateColors(Qt::white, QColor(0xE8, 0xF1, 0xFA), QColor(0xC9, 0xDE, 0xF2),
                                            QColor(0xF0, 0xF0, 0xF0), kAccent, kAccent.lighter(115),
                                            kAccent.darker(115), kAccent.lighter(160)));
    button.setBorderColors(CStateColors(QColor(0xB4, 0xB4, 0xB4), kAccent, kAccent.darker(120),
                                        QColor(0xD8, 0xD8, 0xD8), kAccent.darker(120), kAccent.darker(130),
                                        kAccent.darker(140), kAccent.lighter(140)));
    button.setTextColors(CStateColors(Qt::black, Qt::black, Qt::black, QColor(0xA0, 0xA0, 0xA0), Qt::white, Qt::white,
                                      Qt::white, QColor(0xE0, 0xE0, 0xE0)));
}

void applyState(CAnimationWidget *animation, int state)
{
    animation->setHoveredProgress(state == 1 || state == 2 ? 1.0 : 0.0);
    animation->setPressedProgress(state == 2 ? 1.0 : 0.0);
    animation->setChecked(state == 3, false);
    animation->setCheckedProgress(state == 3 ? 1.0 : 0.0);
    animation->setDisabledProgress(state == 4 ? 1.0 : 0.0);
}

using Painter = std::function<void(CPaintContext &, const QRect &, int state)>;

void drawCell(QPainter &painter, const QRect &cell, const Painter &paint, int state)
{
    painter.save();
    painter.translate(cell.topLeft());
    QStyleOption option;
    option.rect = QRect(QPoint(0, 0), cell.size());
    {
        CPaintContext context(&painter, option);
        paint(context, option.rect, state);
    }
    painter.restore();
}

struct Row
{
    const char *name;
    Painter paint;
};

QImage sheet(const QList<Row> &rows, double ratio)
{
    QImage image(QSize(kStates * kCellWidth, rows.size() * kCellHeight) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(kBackground);
    QPainter painter(&image);
    for (int r = 0; r < rows.size(); ++r) {
        for (int s = 0; s < kStates; ++s)
            drawCell(painter, QRect(s * kCellWidth, r * kCellHeight, kCellWidth, kCellHeight), rows[r].paint, s);
    }
    return image;
}

// Paints a widget into a cell: its own paint operation through the shared painter, so the picture
// follows the sheet's device pixel ratio.
template<typename Widget> void paintWidget(Widget &widget, CPaintContext &context, const QRect &cell)
{
    const QSize size = widget.sizeHint().expandedTo(QSize(40, 24)).boundedTo(cell.size() - QSize(8, 8));
    context.painter()->translate((cell.width() - size.width()) / 2, (cell.height() - size.height()) / 2);
    widget.resize(size);
    widget.setPaintRect(QRect(QPoint(0, 0), size));
    widget.paint(context);
}

// The frameless windows: a window with its title bar in the active and the maximised look, a dialog
// with a button row, and a message box whose path wraps anywhere, each over its drawn shadow as a
// compositing manager would show it. One sheet per ratio, windows@1x.png and windows@2x.png.
void styleWindow(CWindow &window)
{
    CBorder *border = window.border();
    border->setBackground(QBrush(Qt::white));
    border->setColor(QColor(0, 0, 0, 56));
    border->setWidth(1);
    border->setCornerRadii(CornerRadii(6));
    border->setShadowColor(QColor(0, 0, 0, 90));
    border->setShadowSize(16);
    border->setShadowOffset(3);
    if (CTitleBar *bar = window.titleBar()) {
        bar->setFixedHeight(32);
        bar->titleLabel()->setFont(makeFont(13, 60, QStringLiteral("Tahoma")));
        for (CButton *button :
             {bar->minimizeButton(), bar->maximizeButton(), bar->restoreButton(), bar->closeButton()}) {
            button->setFixedSize(40, 32);
            button->setIconColors(CStateColors(QColor(0x40, 0x40, 0x40)));
        }
    }
}

CButton *dialogButton(const QString &text, bool accent)
{
    auto *button = new CButton(-1, nullptr, true);
    styleButton(*button);
    if (accent) {
        button->setBackgroundColors(CStateColors(kAccent));
        button->setTextColors(CStateColors(Qt::white));
    }
    button->setText(text);
    button->setMinimumWidth(96);
    return button;
}

// At least the size asked for, and at least what its layout needs; laid out before it is painted.
void fitWindow(CWindow &window, QSize wanted)
{
    window.resize(window.preferredSize().expandedTo(wanted));
    window.layout()->activate();
}

// The window over its shadow, at the given place of the sheet.
void paintWindowWithShadow(QPainter &painter, CWindow &window, QPoint at, double ratio)
{
    const int size = window.border()->shadowSize();
    const QSize logical = window.size() + QSize(2 * size, 2 * size);
    QImage shadow = CShadowPanel::shadowImage(logical * ratio, window.border(), ratio);
    shadow.setDevicePixelRatio(ratio);
    painter.drawImage(at - QPoint(size, size), shadow);
    QImage picture(window.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.drawImage(at, picture);
}

int writeWindowSheets(const QString &folder)
{
    CWindow main(CWindow::Movable | CWindow::Resizable | CWindow::TitleBar | CWindow::MinimizeButton |
                     CWindow::MaximizeButton,
                 nullptr, CWindow::Default, true);
    styleWindow(main);
    main.setTitle(QStringLiteral("Kelvaron Video Editor"));
    auto *back = new CButton(-1, nullptr, true);
    styleButton(*back);
    back->setText(QStringLiteral("Назад"));
    main.titleBar()->leftLayout()->addWidget(back);
    fitWindow(main, QSize(600, 200));

    CWindow maximised(CWindow::TitleBar | CWindow::MaximizeButton, nullptr, CWindow::Default, true);
    styleWindow(maximised);
    maximised.setTitle(QStringLiteral("Развёрнутое окно"));
    maximised.setWindowState(Qt::WindowMaximized);
    fitWindow(maximised, QSize(600, 120));

    CDialog dialog(nullptr, CWindow::Default, true);
    styleWindow(dialog);
    dialog.setTitle(QStringLiteral("Экспорт"));
    auto *text = new CWidgetText(-1, dialog.contentPanel());
    text->setText(QStringLiteral("Сохранить видео в формате MP4?"));
    text->setContentsMargins(16, 16, 16, 16);
    auto *column = new QVBoxLayout(dialog.contentPanel());
    column->addWidget(text);
    dialog.buttonLayout()->setContentsMargins(12, 8, 12, 12);
    dialog.buttonLayout()->setSpacing(8);
    dialog.addButton(1, dialogButton(QStringLiteral("Отмена"), false));
    dialog.addButton(2, dialogButton(QStringLiteral("Сохранить"), true), true);
    fitWindow(dialog, QSize(420, 150));

    CDialogMessage message(nullptr, true);
    styleWindow(message);
    message.setTitle(QStringLiteral("Ошибка"));
    message.textLabel()->setContentsMargins(16, 16, 16, 8);
    message.setText(QStringLiteral("Файл не найден: /home/user/Видео/") + QString(90, QLatin1Char('x')) +
                    QStringLiteral(".mp4"));
    message.buttonLayout()->setContentsMargins(12, 8, 12, 12);
    message.addButton(1, dialogButton(QStringLiteral("ОК"), true), true);
    // The theme bounds a message's width; the text then wraps to it.
    message.contentPanel()->setMaximumWidth(420);
    fitWindow(message, QSize(420, 150));

    int failures = 0;
    for (double ratio : {1.0, 2.0}) {
        QImage sheet(QSize(1180, 560) * ratio, QImage::Format_ARGB32_Premultiplied);
        sheet.setDevicePixelRatio(ratio);
        sheet.fill(kBackground);
        QPainter painter(&sheet);
        paintWindowWithShadow(painter, main, QPoint(24, 24), ratio);
        paintWindowWithShadow(painter, maximised, QPoint(24, 280), ratio);
        paintWindowWithShadow(painter, dialog, QPoint(680, 24), ratio);
        paintWindowWithShadow(painter, message, QPoint(680, 230), ratio);
        painter.end();
        const QString file = QStringLiteral("%1/windows@%2x.png").arg(folder).arg(int(ratio));
        if (!sheet.save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(file));
        }
    }
    return failures;
}

// Renders a shown widget with its children into a cell at the sheet's ratio, centred, after the
// state was set on it.
void renderWidget(QWidget &widget, CPaintContext &context, const QRect &cell, const QSize &size)
{
    widget.resize(size);
    QPainter *painter = context.painter();
    const double ratio = painter->device()->devicePixelRatioF();
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    painter->drawImage(QPoint((cell.width() - size.width()) / 2, (cell.height() - size.height()) / 2), image);
}

} // namespace

// Writes "<name>@<ratio>x.png" in the folder at each ratio; the number of pictures that could not be
// written.
int writeAtRatios(const QString &folder, const char *name, std::initializer_list<double> ratios,
                  const std::function<QImage(double)> &render)
{
    int failures = 0;
    for (double ratio : ratios) {
        const QString file = QStringLiteral("%1/%2@%3x.png").arg(folder, QLatin1String(name)).arg(ratio);
        if (!render(ratio).save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(file));
        }
    }
    return failures;
}

int main(int argc, char **argv)
{
    // The program's own application object: the splash is shown through it.
    CApplicaiton app(argc, argv);
    // The boxes without a title of their own show the application's name.
    QCoreApplication::setApplicationName(QStringLiteral("Kelvaron Video Editor"));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("widgetgallery");
    QDir().mkpath(folder);
    GlyphIcon glyph;

    CButton textButton(-1, nullptr, true);
    styleButton(textButton);
    textButton.setText(QStringLiteral("Сохранить"));
    CButton iconButton(-1, nullptr, true);
    styleButton(iconButton);
    iconButton.setIconObject(&glyph);
    iconButton.setSpacing(6);
    iconButton.setIconColors(CStateColors(Qt::black, Qt::black, Qt::black, QColor(0xA0, 0xA0, 0xA0), Qt::white,
                                          Qt::white, Qt::white, QColor(0xE0, 0xE0, 0xE0)));
    iconButton.setText(QStringLiteral("Воспроизвести"));
    CButton pairButton(-1, nullptr, true);
    styleButton(pairButton);
    pairButton.setSecondTextPlacement(1);
    pairButton.setTextSeparator(QLatin1Char('\t'));
    pairButton.setText(QStringLiteral("Открыть\tCtrl+O"));
    pairButton.setSecondTextColors(CStateColors(QColor(0x80, 0x80, 0x80)));
    CButton elidedButton(-1, nullptr, true);
    styleButton(elidedButton);
    elidedButton.setText(QStringLiteral("Очень длинная надпись на кнопке, которая не помещается"));
    CButton comboButton(-1, nullptr, true);
    styleButton(comboButton);
    comboButton.setText(QStringLiteral("1920 x 1080"));
    comboButton.setSpacing(6);
    ArrowGeometry down;
    down.size = QSize(8, 4);
    down.lineWidth = 1.5;
    ArrowGeometry up = down;
    up.direction = ArrowGeometry::Up;
    comboButton.setIndicatorGeometry(down, up);
    comboButton.setIndicatorColors(CStateColors(QColor(0x50, 0x50, 0x50)));

    CWidgetTextIcon face(-1, QString(), nullptr, true);
    styleButton(face);
    face.setBackgroundColors(CStateColors(Qt::transparent));
    face.setBorderWidths(QMargins());
    face.setIconObject(&glyph);
    face.setSpacing(6);
    face.setText(QStringLiteral("Значок и текст"));

    CPanel panel(nullptr, true);
    panel.setBorderWidths(QMargins(0, 0, 0, 2));
    panel.setBackgroundColors(CStateColors(Qt::white, QColor(0xE8, 0xF1, 0xFA), QColor(0xC9, 0xDE, 0xF2),
                                           QColor(0xF0, 0xF0, 0xF0), Qt::white, Qt::white, Qt::white, Qt::white));
    panel.setBorderColors(CStateColors(kAccent));

    CDelimiter delimiter(-1, Qt::Horizontal);
    delimiter.setColor(QColor(0x90, 0x90, 0x90));
    CWidgetText label(-1);
    label.setElideMode(Qt::ElideRight);
    label.setText(QStringLiteral("Подпись, сокращаемая многоточием в конце строки"));
    // A graphics effect (the disabled fade) draws only for a shown widget.
    label.show();
    CWidgetIcon iconWidget;
    iconWidget.setIconObject(&glyph);

    auto buttonRow = [](CButton &button) {
        return [&button](CPaintContext &context, const QRect &cell, int state) {
            button.setCheckable(true);
            button.setChecked(state == 3);
            applyState(button.stateAnimation(), state);
            paintWidget(button, context, cell);
        };
    };
    QList<Row> rows = {
        {"button", buttonRow(textButton)},
        {"icon button", buttonRow(iconButton)},
        {"two texts", buttonRow(pairButton)},
        {"elided", buttonRow(elidedButton)},
        {"indicator", buttonRow(comboButton)},
        {"text icon",
         [&face](CPaintContext &context, const QRect &cell, int state) {
             applyState(face.stateAnimation(), state);
             paintWidget(face, context, cell);
         }},
        {"panel",
         [&panel](CPaintContext &context, const QRect &cell, int state) {
             applyState(panel.stateAnimation(), state);
             panel.setPaintRect(cell.adjusted(8, 8, -8, -8));
             panel.paint(context, panel.stateAnimation());
         }},
        {"delimiter",
         [&delimiter](CPaintContext &context, const QRect &cell, int state) {
             delimiter.stateAnimation()->setDisabledProgress(state == 4 ? 1.0 : 0.0);
             delimiter.resize(cell.width() - 16, 1);
             context.painter()->translate(8, cell.height() / 2);
             delimiter.paint(context);
         }},
        {"label and icon",
         [&label, &iconWidget](CPaintContext &context, const QRect &cell, int state) {
             label.setEnabled(state != 4);
             iconWidget.setEnabled(state != 4);
             iconWidget.resize(20, 20);
             label.resize(cell.width() - 32, 20);
             QPainter *painter = context.painter();
             // Rendered on its own first: a graphics effect (the disabled fade) draws at the
             // widget's origin, not at a render offset.
             const double ratio = painter->device()->devicePixelRatioF();
             QImage text(label.size() * ratio, QImage::Format_ARGB32_Premultiplied);
             text.setDevicePixelRatio(ratio);
             text.fill(Qt::transparent);
             label.render(&text, QPoint(), QRegion(), QWidget::DrawChildren);
             painter->drawImage(QPoint(28, 12), text);
             iconWidget.render(painter, QPoint(4, 12), QRegion(), QWidget::DrawChildren);
         }},
    };

    // The fields, spin boxes, progress bars and sliders, styled by the library's own theme.
    CLinEdit edit(29);
    edit.setText(QStringLiteral("Мой проект"));
    CLinEdit clearEdit(30);
    clearEdit.setText(QStringLiteral("Поиск по названию"));
    CLinEdit password(33);
    password.setText(QStringLiteral("секрет"));
    CLinEdit placeholder(29);
    placeholder.setPlaceholderText(QStringLiteral("Введите имя"));
    CSpinBox spin(36);
    spin.setRange(0, 100);
    spin.setValue(42);
    CDoubleSpin doubleSpin(36);
    doubleSpin.setRange(0.0, 10.0);
    doubleSpin.setValue(10.0);
    CTextEdit textEdit(34);
    textEdit.setPlainText(QStringLiteral("Несколько строк текста\nв поле с рамкой"));
    CProgressBar progress(-1);
    progress.setRange(0, 200);
    progress.setValue(37);
    CSlider slider(37);
    slider.setRange(0, 100);
    slider.setHandleAnimated(false);
    slider.setValue(60);
    CSlider trimSlider(37);
    trimSlider.setRange(0, 100);
    trimSlider.setHandleAnimated(false);
    trimSlider.setTrimColors(QColor(0xC8, 0xC8, 0xC8), kAccent);
    for (CButton *trim : {trimSlider.lowerTrimHandle(), trimSlider.upperTrimHandle()}) {
        trim->setFixedSize(6, 24);
        trim->setBackgroundColors(CStateColors(kAccent.darker(130)));
    }
    // The library's light theme leaves colour 0 (the accent) to the application's theme.
    for (CSlider *each : {&slider, &trimSlider})
        each->handle()->setBackgroundColors(CStateColors(kAccent, kAccent.lighter(115), kAccent.darker(115),
                                                         QColor(0xC0, 0xC0, 0xC0), kAccent, kAccent, kAccent,
                                                         QColor(0xC0, 0xC0, 0xC0)));
    trimSlider.setTrimRange(20, 75);
    trimSlider.setTrimEnabled(true);
    trimSlider.setValue(40);
    for (QWidget *widget : std::initializer_list<QWidget *>{&edit, &clearEdit, &password, &placeholder, &spin,
                                                            &doubleSpin, &textEdit, &progress, &slider, &trimSlider})
        widget->show();

    const auto stateRow = [](QWidget &widget, CAnimationWidget *animation, QSize size) {
        return [&widget, animation, size](CPaintContext &context, const QRect &cell, int state) {
            widget.setEnabled(state != 4);
            if (animation)
                applyState(animation, state);
            renderWidget(widget, context, cell, size);
        };
    };
    const QSize editSize(kCellWidth - 16, 28);
    const QList<Row> editRows = {
        {"line edit", stateRow(edit, edit.stateAnimation(), editSize)},
        {"clear button", stateRow(clearEdit, clearEdit.stateAnimation(), editSize)},
        {"password", stateRow(password, password.stateAnimation(), editSize)},
        {"placeholder", stateRow(placeholder, placeholder.stateAnimation(), editSize)},
        {"spin box", stateRow(spin, spin.stateAnimation(), QSize(90, 28))},
        {"double spin at maximum", stateRow(doubleSpin, doubleSpin.stateAnimation(), QSize(90, 28))},
        {"text edit", stateRow(textEdit, textEdit.stateAnimation(), QSize(kCellWidth - 16, 40))},
        {"progress 37 of 200", stateRow(progress, nullptr, QSize(kCellWidth - 16, 20))},
        {"slider", stateRow(slider, nullptr, QSize(kCellWidth - 16, 24))},
        {"slider with trims", stateRow(trimSlider, nullptr, QSize(kCellWidth - 16, 24))},
    };

    int failures = 0;
    failures += writeAtRatios(folder, "widgets", {1.0, 2.0}, [&](double ratio) { return sheet(rows, ratio); });
    failures += writeAtRatios(folder, "edits", {1.0, 2.0}, [&](double ratio) { return sheet(editRows, ratio); });
    failures +=
        writeAtRatios(folder, "lists", {1.0, 2.0}, [&](double ratio) { return gallerylists::renderPage(ratio); });
    failures +=
        writeAtRatios(folder, "popups", {1.0, 2.0}, [&](double ratio) { return gallerypopups::renderPage(ratio); });
    failures += writeAtRatios(folder, "messages", {1.0, 1.5, 2.0},
                              [&](double ratio) { return gallerymessages::renderPage(ratio); });
    failures += writeAtRatios(folder, "failures", {1.0, 1.5},
                              [&](double ratio) { return gallerymessages::renderFailurePage(ratio); });
    std::printf("columns: ");
    for (const char *name : kStateNames)
        std::printf("%s ", name);
    std::printf("\nrows: ");
    for (const Row &row : rows)
        std::printf("%s; ", row.name);
    for (const Row &row : editRows)
        std::printf("%s; ", row.name);
    std::printf("\n");
    failures += writeWindowSheets(folder);
    // Last: it makes the editor's theme current.
    failures += gallerytheme::writePages(folder);
    // The start and the long tasks in the editor's theme, at the ratios of the screens they are looked
    // at on.
    failures +=
        writeAtRatios(folder, "progress", {1.0, 1.5}, [&](double ratio) { return galleryprogress::renderPage(ratio); });
    // The editor's time slider in its states.
    failures +=
        writeAtRatios(folder, "timeslider", {1.0, 1.5}, [&](double ratio) { return galleryslider::renderPage(ratio); });
    // The name fields and choosers in the editor's theme.
    failures += gallerychoosers::writePages(folder);
    // The main window's title bar with the editor's controls.
    failures +=
        writeAtRatios(folder, "titlebar", {1.0, 1.5}, [&](double ratio) { return gallerytitlebar::renderPage(ratio); });
    // The crop editor's selection overlay, in the editor's theme.
    failures +=
        writeAtRatios(folder, "resizer", {1.0, 1.5}, [&](double ratio) { return galleryresizer::renderPage(ratio); });
    // The toolbar popups of the clip properties, each opened by its button (before the tiles: their
    // page leaves thumbnail answers queued for a generator that is gone by then).
    failures += writeAtRatios(folder, "properties", {1.0, 1.5},
                              [&](double ratio) { return galleryproperties::renderPage(ratio); });
    // A property page with an editor of every kind, in the editor's theme.
    failures += writeAtRatios(folder, "propertyeditor", {1.0, 1.5},
                              [&](double ratio) { return gallerypropertyeditor::renderPage(ratio); });
    failures += gallerytiles::writePages(folder);
    // Tile selection and a drag in progress, in the editor's theme.
    failures +=
        writeAtRatios(folder, "dragdrop", {1.0, 1.5}, [&](double ratio) { return gallerydnd::renderPage(ratio); });
    // Last: the shell's tools it makes install their theme for the rest of the run.
    failures += writeAtRatios(folder, "updatenotice", {1.0, 1.5},
                              [&](double ratio) { return galleryupdate::renderPage(ratio); });
    return failures == 0 ? 0 : 1;
}
