// The gallery pages of the editor's theme: every button kind in its five states, the fields, sliders,
// bars, labels, panels and page frames, and the windows, drawn at device pixel ratios 1 and 1.5 into
// theme-buttons@<ratio>x.png, theme-controls@<ratio>x.png and theme-windows@<ratio>x.png. Installs the
// theme, so it runs after the library's own pages. Included by widgetgallery.cpp only.
#pragma once

#include "uilib/anim/canimationwidget.h"
#include "uilib/edits/clinedit.h"
#include "uilib/edits/cspinbox.h"
#include "uilib/edits/ctextedit.h"
#include "uilib/icons/canimationicon.h"
#include "uilib/progress/cprogressbar.h"
#include "uilib/scroll/canimationscrollbar.h"
#include "uilib/scroll/cscrollarea.h"
#include "uilib/scroll/cscrollbar.h"
#include "uilib/slider/cslider.h"
#include "uilib/style/cuifont.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cdelimiter.h"
#include "uilib/widgets/cpanel.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/widgets/cwidgettexticon.h"
#include "uilib/windows/cdialog.h"
#include "uilib/windows/cdialogmessage.h"
#include "uilib/windows/cshadowpanel.h"
#include "uilib/windows/ctitlebar.h"
#include "uilib/windows/cwindow.h"
#include "widgets/ithemedtoolbarpage.h"
#include "widgets/kvstyle.h"
#include "widgets/themeinstaller.h"

#include <QBoxLayout>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace gallerytheme {

// Sizes are in logical pixels; the ratio is applied only when an image is created. A sheet is 190
// + 5 * 170 = 1040 wide.
constexpr int kNameWidth = 190;
constexpr int kCellWidth = 170;
constexpr int kCellHeight = 48;
// The position in this array is the look number that showLook() and sheet() test for, so
// reordering the names would put wrong headings over the columns. kLookCount must equal the number
// of entries.
const char *const kLooks[] = {"normal", "hover", "pressed", "checked", "disabled"};
constexpr int kLookCount = 5;

// The state animation at the resting end of a look.
inline void showLook(CAnimationWidget *animation, int look)
{
    // Labels, sliders and similar rows pass no animation; sheet() shows their disabled look
    // through setEnabled() instead.
    if (!animation)
        return;
    // A pressed button also has the pointer over it, so look 2 sets both the hover and the press.
    // Every call writes all the values, which keeps the previous look from leaking into the next.
    animation->setHoveredProgress(look == 1 || look == 2 ? 1.0 : 0.0);
    animation->setPressedProgress(look == 2 ? 1.0 : 0.0);
    animation->setChecked(look == 3, false);
    animation->setCheckedProgress(look == 3 ? 1.0 : 0.0);
    animation->setDisabledProgress(look == 4 ? 1.0 : 0.0);
}

// Passing DrawChildren alone leaves out DrawWindowBackground, so the widget's plain window
// background is not painted and those pixels stay transparent. The row's backdrop or the page
// colour then shows through when the caller draws the image.
inline QImage render(QWidget &widget, double ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A row of the sheet: a name and a widget shown in each look (or once, spanning the row).
struct Row
{
    QString name;
    // Not owned: the keep vector filled beside the rows holds the widget, or the host around it,
    // and must outlive the row.
    QWidget *widget;
    // May belong to a child of widget, as for a button inside a host, and is null for widgets
    // without a state animation.
    CAnimationWidget *animation;
    // When false the widget is drawn once in its normal look, from the left edge of the first
    // cell.
    bool everyLook;
    // Where the widget stands in the editor when not on a dark page: menus and light popups.
    QColor backdrop = QColor();
};

// Goes over the rows twice, first to sum the height and then to draw. The widgets are changed
// through the row pointers while they are drawn and are put back to normal after each row, so the
// same rows can be drawn again at another ratio.
inline QImage sheet(const std::vector<Row> &rows, const QColor &background, double ratio)
{
    int height = 28;
    // This formula must match rowHeight in the drawing loop. A widget 32 high gets the minimum of
    // 48, one 54 high gets 62 and one 120 high gets 128.
    for (const Row &row : rows)
        height += std::max(kCellHeight, row.widget->height() + 8);
    QImage image(QSize(kNameWidth + kLookCount * kCellWidth, height) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(CUiFont::font(12));
    painter.setPen(QColor(0xA0, 0xA8, 0xB4));
    for (int look = 0; look < kLookCount; ++look)
        painter.drawText(QRect(kNameWidth + look * kCellWidth, 4, kCellWidth, 20), Qt::AlignCenter, kLooks[look]);
    int y = 28;
    for (const Row &row : rows) {
        const int rowHeight = std::max(kCellHeight, row.widget->height() + 8);
        painter.setPen(QColor(0xA0, 0xA8, 0xB4));
        painter.drawText(QRect(8, y, kNameWidth - 12, rowHeight), Qt::AlignVCenter | Qt::AlignLeft, row.name);
        // The backdrop is 2 pixels short of the row at top and bottom, so neighbouring backdrops
        // stay apart.
        if (row.backdrop.isValid())
            painter.fillRect(QRect(kNameWidth, y + 2, kLookCount * kCellWidth, rowHeight - 4), row.backdrop);
        const int looks = row.everyLook ? kLookCount : 1;
        for (int look = 0; look < looks; ++look) {
            showLook(row.animation, look);
            // Without an animation only the disabled cell can differ; the hover, pressed and
            // checked cells repeat the normal look.
            if (!row.animation && row.everyLook)
                row.widget->setEnabled(look != 4);
            const QImage part = render(*row.widget, ratio);
            const int cellWidth = row.everyLook ? kCellWidth : kLookCount * kCellWidth;
            // Centres the widget in its cell: one 160 wide has 5 pixels on either side, so it
            // stands at x = 195 for look 0 and at 190 + 340 + 5 = 535 for look 2. A spanning row
            // starts at 190.
            const int x = kNameWidth + look * kCellWidth + (row.everyLook ? (cellWidth - row.widget->width()) / 2 : 0);
            painter.drawImage(QPoint(x, y + (rowHeight - row.widget->height()) / 2), part);
        }
        // The loop leaves the widget in its last look, disabled for a full row, so both ways of
        // disabling it are undone here for the next sheet.
        showLook(row.animation, 0);
        row.widget->setEnabled(true);
        y += rowHeight;
    }
    return image;
}

// Reports the written path on standard output and a failure on standard error. The result lets
// writePages() count failures and carry on with the next file.
inline bool save(const QImage &image, const QString &file)
{
    if (!image.save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

// The frame of a main-window page, as the pages build it.
class GalleryPage : public CPanel, public IThemedToolbarPage
{
public:
    GalleryPage(int kind, const QString &title)
        : CPanel(kind, nullptr, true)
    {
        // Toolbar, content and footer are stacked without gaps. Only the content has a stretch
        // factor, so it takes the height the other two leave.
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_toolbar = new CPanel(this);
        auto *toolbarRow = new QHBoxLayout(m_toolbar);
        toolbarRow->setContentsMargins(11, 0, 11, 0);
        auto *name = new CWidgetText(1026, m_toolbar);
        name->setText(title);
        toolbarRow->addWidget(name);
        auto *buttons = new QWidget(m_toolbar);
        // The buttons have a layout of their own, apart from the title's row, and that inner
        // layout is what toolbarButtonsLayout() returns.
        m_buttons = new QHBoxLayout(buttons);
        auto *add = new CButton(1054, QString(), buttons);
        add->setText(QStringLiteral("Добавить"));
        m_buttons->addWidget(add);
        // The stretch between the title and the buttons pushes the buttons to the right edge.
        toolbarRow->addStretch(1);
        toolbarRow->addWidget(buttons);
        m_content = new CPanel(this);
        m_footer = new CPanel(this);
        auto *footerRow = new QHBoxLayout(m_footer);
        footerRow->addStretch(1);
        auto *cancel = new CButton(1001, QString(), m_footer);
        cancel->setText(QStringLiteral("Отмена"));
        auto *apply = new CButton(1000, QString(), m_footer);
        apply->setText(QStringLiteral("Применить"));
        footerRow->addWidget(cancel);
        footerRow->addWidget(apply);
        column->addWidget(m_toolbar);
        column->addWidget(m_content, 1);
        column->addWidget(m_footer);
        // A hidden widget takes no room in a layout, so for the other kinds the content reaches
        // down to the bottom edge.
        if (kind != 1034)
            m_footer->hide();
        // Comes last, when the title, the buttons and the panels behind the accessors below all
        // exist.
        applyStyle();
    }

    // The accessors hand out children of the page; the page deletes them, not the caller.
    CPanel *toolbar() const override { return m_toolbar; }
    QBoxLayout *toolbarButtonsLayout() const override { return m_buttons; }
    CPanel *contentWidget() const override { return m_content; }
    CPanel *footer() const override { return m_footer; }

private:
    CPanel *m_toolbar = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    CPanel *m_content = nullptr;
    CPanel *m_footer = nullptr;
};

// One row of the button sheet. kind is passed to the CButton constructor, while name is only the
// caption. text holds Cyrillic and is read as UTF-8; name and icon are plain ASCII and are read as
// Latin-1.
struct ButtonKind
{
    int kind;
    const char *name;
    const char *text;
    const char *icon;
};

// The rows appear in this order. A new entry needs no other change for its place on the sheet,
// because sheet() works the height out from the rows.
const ButtonKind kButtonKinds[] = {
    {11, "11 transparent", "Кнопка", ""},
    {1000, "1000 confirm", "Применить", ""},
    {1001, "1001 secondary", "Отмена", ""},
    {1002, "1002 accent", "Экспорт", ""},
    {1003, "1003 accent, square", "Экспорт", ""},
    {1004, "1004 blue", "Войти", ""},
    {1005, "1005 red", "Удалить", ""},
    {1006, "1006 red, checked grey", "Запись", ""},
    {1007, "1007 dark", "Открыть", ""},
    {1008, "1008 green", "Готово", ""},
    {1009, "1009 icon", "", ":/svg/burger.svg"},
    {1010, "1010 small square", "", ":/svg/cross-12.svg"},
    {1011, "1011 square", "", ":/svg/cross-15.svg"},
    {1012, "1012 menu item, line above", "Вставить", ""},
    {1013, "1013 menu item, line below", "Вырезать", ""},
    {1014, "1014 field-like", "Папка проекта", ":/svg/modelfilter-search.svg"},
    {1015, "1015 title-bar text", "Настройки", ""},
    {1016, "1016 accent, 26 high", "Обновить", ""},
    {1017, "1017 tab", "Видео", ""},
    {1018, "1018 tab", "Аудио", ""},
    {1037, "1037 close", "", ""},
    {1038, "1038 close, small", "", ""},
    {1039, "1039 chip", "16:9", ""},
    {1043, "1043 menu", "", ""},
    {1044, "1044 text, 32 wide", "A", ""},
    {1046, "1046 text, 60 wide", "Звук", ""},
    {1048, "1048 text", "Текст", ""},
    {1053, "1053 square", "", ":/svg/burger.svg"},
    {1054, "1054 outlined", "Добавить", ":/svg/burger.svg"},
    {1055, "1055 remove on hover", "", ":/svg/cross-12.svg"},
    {1056, "1056 tag", "", ":/svg/cross-12.svg"},
    {1058, "1058 round 24", "", ":/svg/cross-12.svg"},
    {1060, "1060 round 32", "", ":/svg/burger.svg"},
    {1061, "1061 round 32 x 35", "", ":/svg/burger.svg"},
    {1062, "1062 submenu item", "Эффекты", ""},
    {1063, "1063 round, shadow", "", ":/svg/burger.svg"},
    {1067, "1067 radio", "Вариант", ""},
    {1072, "1072 list item", "Проект 1", ""},
    {14, "14 radio", "Вариант", ""},
    {15, "15 toggle", "Включено", ""},
    {16, "16 menu item", "Открыть", ""},
    {18, "18 combo box", "1920 x 1080", ""},
    {19, "19 combo item", "1280 x 720", ""},
    {20, "20 as 1001", "Отмена", ""},
    {21, "21 as 1000", "ОК", ""},
};

// Adds every widget it makes to keep and returns rows that point at them. When keep grows it moves
// the owning pointers but not the widgets, so the addresses in the rows stay valid.
inline std::vector<Row> buttonRows(std::vector<std::unique_ptr<QWidget>> &keep)
{
    std::vector<Row> rows;
    for (const ButtonKind &k : kButtonKinds) {
        auto button = std::make_unique<CButton>(k.kind, QString::fromLatin1(k.icon));
        button->setText(QString::fromUtf8(k.text));
        // Set for every kind, because the sheet shows each of them in the checked look too.
        button->setCheckable(true);
        const QSize hint = button->sizeHint();
        // Small icon buttons are as high as they are wide; the rest at least a row's height.
        const int height = hint.width() < 24 ? std::max(hint.width(), hint.height()) : std::max(hint.height(), 24);
        // The height comes out as 20 for a hint of 16 x 20 and as 24 for a hint of 100 x 20. The
        // limits are applied in turn, the cell's last: a hint of 200 x 30 is cut to 162 x 30,
        // which leaves 4 pixels on each side of the cell.
        button->resize(QSize(std::max(hint.width(), button->minimumWidth()), height)
                           .boundedTo(button->maximumSize())
                           .boundedTo(QSize(kCellWidth - 8, 80)));
        // These kinds get a white backdrop, as menu items do not stand on the dark page.
        const bool inMenu = k.kind == 16 || k.kind == 1012 || k.kind == 1013 || k.kind == 1062;
        if (button->graphicsEffect()) {
            // A graphics effect (the round button's shadow) draws for a shown child widget only, over
            // the room around it.
            auto host = std::make_unique<QWidget>();
            // Leaves 20 pixels at the left and right of the button and 8 above and below for the
            // effect to draw in.
            host->resize(button->size() + QSize(40, 16));
            button->setParent(host.get());
            button->move(20, 8);
            host->show();
            // The row draws the host but drives the button's own animation, so the looks still
            // reach the button.
            rows.push_back({QString::fromLatin1(k.name), host.get(), button->stateAnimation(), true});
            // The host is now the button's parent and will delete it. Keeping the unique_ptr as
            // owner would delete the button twice. The release comes after the row has read the
            // button's animation.
            button.release();
            keep.push_back(std::move(host));
            continue;
        }
        rows.push_back({QString::fromLatin1(k.name), button.get(), button->stateAnimation(), true,
                        inMenu ? QColor(Qt::white) : QColor()});
        keep.push_back(std::move(button));
    }
    for (int kind : {1045, 1051, 1064}) {
        auto overlay = std::make_unique<CWidgetTextIcon>(kind, QString());
        overlay->setText(QStringLiteral("Громкость 50%"));
        // The width comes from the hint alone, as the 0 never wins; the height is raised to the
        // minimum height if the hint is lower.
        overlay->resize(overlay->sizeHint().expandedTo(QSize(0, overlay->minimumHeight())));
        rows.push_back({QStringLiteral("%1 message overlay").arg(kind), overlay.get(), nullptr, false});
        keep.push_back(std::move(overlay));
    }
    return rows;
}

// Stores the widget as a QWidget but returns it under its own type, so callers can go on to set a
// text or a range. The raw pointer is taken before the move empties the unique_ptr.
template<typename T> T *kept(std::vector<std::unique_ptr<QWidget>> &keep, std::unique_ptr<T> widget)
{
    T *raw = widget.get();
    keep.push_back(std::move(widget));
    return raw;
}

// Works like buttonRows() and may share its keep vector, since it only appends. The widgets are
// shown here, so their pending layout events must be processed before the sheet is drawn.
inline std::vector<Row> controlRows(std::vector<std::unique_ptr<QWidget>> &keep)
{
    std::vector<Row> rows;
    // Each widget gets its size before it is shown, so its first layout already uses the size it
    // is drawn at.
    auto add = [&rows](const QString &name, QWidget *widget, CAnimationWidget *animation, bool everyLook, QSize size,
                       QColor backdrop = QColor()) {
        widget->resize(size);
        widget->show();
        rows.push_back({name, widget, animation, everyLook, backdrop});
    };
    const QSize field(kCellWidth - 10, 32);
    for (int kind : {29, 1040, 1041, 1042, 1066}) {
        auto *edit = kept(keep, std::make_unique<CLinEdit>(kind));
        edit->setText(QStringLiteral("Мой проект"));
        // The field is 160 x 32 unless the kind's own maximum is smaller in either direction.
        add(QStringLiteral("%1 line edit").arg(kind), edit, edit->stateAnimation(), true,
            QSize(std::min(field.width(), edit->maximumWidth()), std::min(field.height(), edit->maximumHeight())));
    }
    auto *timecode = kept(keep, std::make_unique<CLinEdit>(1065));
    timecode->setText(QStringLiteral("01:23.450"));
    add(QStringLiteral("1065 time code"), timecode, timecode->stateAnimation(), true,
        QSize(kCellWidth - 10, timecode->sizeHint().height()));
    for (int kind : {34, 1057, 1074}) {
        auto *edit = kept(keep, std::make_unique<CTextEdit>(kind));
        edit->setPlainText(QStringLiteral("Несколько строк\nтекста"));
        add(QStringLiteral("%1 text edit").arg(kind), edit, edit->stateAnimation(), true, QSize(kCellWidth - 10, 54));
    }
    for (int kind : {36, 1035, 1073}) {
        auto *spin = kept(keep, std::make_unique<CSpinBox>(kind));
        spin->setRange(0, 100);
        spin->setValue(42);
        // The light kind stands on the colour editors' light popups.
        add(QStringLiteral("%1 spin box").arg(kind), spin, spin->stateAnimation(), true,
            QSize(96, std::min(32, spin->maximumHeight())), kind == 1035 ? QColor(0xE8, 0xE8, 0xE8) : QColor());
    }
    for (int kind : {1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026}) {
        auto *label = kept(keep, std::make_unique<CWidgetText>(kind));
        label->setText(QStringLiteral("Подпись %1").arg(kind));
        add(QStringLiteral("%1 label").arg(kind), label, nullptr, true, QSize(kCellWidth - 10, 34));
    }
    auto *delimiter = kept(keep, std::make_unique<CDelimiter>(1070, Qt::Horizontal));
    // Keeps the size the delimiter already has, unlike the other rows.
    add(QStringLiteral("1070 delimiter"), delimiter, nullptr, true, delimiter->size());
    for (int kind : {1027, 1028}) {
        auto *panel = kept(keep, std::make_unique<CPanel>(kind));
        add(QStringLiteral("%1 panel").arg(kind), panel, panel->stateAnimation(), true, QSize(kCellWidth - 10, 30));
    }
    auto *slider = kept(keep, std::make_unique<CSlider>(37));
    slider->setRange(0, 100);
    // With the handle animation off, the handle's look does not depend on the moment the picture
    // is taken.
    slider->setHandleAnimated(false);
    slider->setValue(60);
    add(QStringLiteral("37 slider"), slider, nullptr, true, QSize(kCellWidth - 10, 24));
    auto *player = kept(keep, std::make_unique<CSlider>(1059));
    player->setRange(0, 10000);
    player->setHandleAnimated(false);
    player->setValue(4000);
    add(QStringLiteral("1059 player time"), player, nullptr, true, QSize(kCellWidth - 10, 20));

    // The trim editor's slider: its bubbles stand above it, hosted by the widget around it.
    auto *host = kept(keep, std::make_unique<QWidget>());
    // 830 x 78, nearly the full width of the five cells. The slider inside is 790 wide and starts
    // at y = 52, which leaves the space above it for the bubbles.
    host->resize(kLookCount * kCellWidth - 20, 78);
    // A child of the host, which deletes it, so only the host goes into keep.
    auto *trim = new CSlider(1047, Qt::Horizontal, host);
    trim->setRange(0, 10000);
    trim->setHandleAnimated(false);
    trim->setGeometry(20, 52, host->width() - 40, 20);
    // The values are milliseconds, as the bubble texts show: 2000 is "0:02" and 7600 is "0:07.6".
    // The texts are set by hand and have to be changed together with the range. The value 4500
    // lies between the two trims.
    trim->setTrimRange(2000, 7600);
    trim->setTrimEnabled(true);
    trim->setValue(4500);
    trim->lowerTrimHandle()->setText(QStringLiteral("0:02"));
    trim->upperTrimHandle()->setText(QStringLiteral("0:07.6"));
    trim->setHandleHost(host);
    // The row holds the host, not the slider, so that the bubbles above the slider are in the
    // picture.
    add(QStringLiteral("1047 trim slider"), host, nullptr, false, host->size());

    auto *progress = kept(keep, std::make_unique<CProgressBar>(1052));
    progress->setRange(0, 100);
    progress->setValue(40);
    progress->setTextVisible(false);
    add(QStringLiteral("1052 progress"), progress, nullptr, true, QSize(kCellWidth - 10, 4));
    auto *bar = kept(keep, std::make_unique<CScrollBar>(1068, Qt::Horizontal, CScrollBar::AlwaysVisible));
    bar->setRange(0, 100);
    bar->setPageStep(40);
    bar->setValue(30);
    add(QStringLiteral("1068 scroll bar"), bar, nullptr, true, QSize(kCellWidth - 10, 14));

    // A library scroll area with the overlay bar of kind 1069 over its right edge.
    auto *area = kept(keep, std::make_unique<CScrollArea>(-1, nullptr, true));
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    inner->setMinimumHeight(300); // the area fits its content to its width, not its height
    area->setWidget(inner);
    installAnimationScrollBars(1069, area, CAnimationScrollBar::NoReserve);
    // findChild() gives null when the area has no such bar, and then no value is set.
    if (auto *overlay = area->findChild<CAnimationScrollBar *>())
        overlay->setValue(overlay->maximum() / 3);
    add(QStringLiteral("1069 overlay scroll bar"), area, nullptr, false, QSize(60, 120));
    return rows;
}

// The windows: a dialog with its buttons, a message box, a menu-like popup, a panel popup and the
// page frames, each over its drawn shadow.
inline QImage windowsSheet(double ratio)
{
    // None of these windows is ever shown. Each is filled, styled where needed, sized and laid out
    // by hand, then rendered into the image. They are built anew on every call, so the two ratios
    // share no window.
    CDialog dialog(nullptr, CWindow::Default, true);
    dialog.setTitle(QStringLiteral("Сохранение проекта"));
    auto *text = new CWidgetText(1021, dialog.contentPanel());
    text->setText(QStringLiteral("Сохранить изменения в проекте перед закрытием?"));
    text->setWordWrap(true);
    // A layout constructed with a widget installs itself on it, which is why layout() can be used
    // on the next line.
    new QVBoxLayout(dialog.contentPanel());
    dialog.contentPanel()->layout()->addWidget(text);
    auto *no = new CButton(1001, QString());
    no->setText(QStringLiteral("Не сохранять"));
    auto *yes = new CButton(1000, QString());
    yes->setText(QStringLiteral("Сохранить"));
    dialog.addButton(1, no);
    dialog.addButton(2, yes, true);
    dialog.applyStyle();
    // Measured after the style is applied, since fonts and margins affect the preferred size. The
    // 420 is a minimum width and the 0 leaves the height alone: 300 x 150 becomes 420 x 150.
    dialog.resize(dialog.preferredSize().expandedTo(QSize(420, 0)));
    // Places the children at once. Otherwise the layout would wait for an event, and none is
    // processed before the drawing.
    dialog.layout()->activate();

    CDialogMessage message;
    message.setTitle(QStringLiteral("Ошибка"));
    message.setText(QStringLiteral("Не удалось открыть файл: /home/user/Видео/отпуск.mp4"));
    auto *ok = new CButton(1000, QString());
    ok->setText(QStringLiteral("ОК"));
    message.addButton(1, ok, true);
    // As the message box does once its buttons are in.
    message.applyStyle();
    message.resize(message.preferredSize().expandedTo(QSize(380, 0)));
    message.layout()->activate();

    CWindow menu(3, 0);
    auto *menuColumn = new QVBoxLayout(menu.contentWidget());
    // Without margins and spacing the items touch each other and the edges of the content.
    menuColumn->setContentsMargins(0, 0, 0, 0);
    menuColumn->setSpacing(0);
    for (const char *item : {"Открыть", "Переименовать", "Удалить"}) {
        auto *button = new CButton(16, QString(), menu.contentWidget());
        button->setText(QString::fromUtf8(item));
        menuColumn->addWidget(button);
    }
    menu.resize(menu.preferredSize().expandedTo(QSize(200, 0)));
    menu.layout()->activate();

    CWindow popup(1049, 0, nullptr, CWindow::Default, true);
    auto *popupColumn = new QVBoxLayout(popup.contentWidget());
    popupColumn->setContentsMargins(0, 0, 0, 0);
    auto *popupTitle = new CWidgetText(1020, popup.contentWidget());
    popupTitle->setText(QStringLiteral("Громкость клипа"));
    auto *popupSlider = new CSlider(37, Qt::Horizontal, popup.contentWidget());
    popupSlider->setRange(0, 100);
    popupSlider->setHandleAnimated(false);
    popupSlider->setValue(70);
    popupColumn->addWidget(popupTitle);
    popupColumn->addWidget(popupSlider);
    popup.applyStyle();
    popup.resize(popup.preferredSize().expandedTo(QSize(240, 0)));
    popup.layout()->activate();

    // Widgets can be neither copied nor moved, so the vector holds pointers to the pages.
    std::vector<std::unique_ptr<GalleryPage>> pages;
    const std::pair<int, const char *> kinds[] = {{1029, "Библиотека"},  {1030, "Свойства клипа"}, {1031, "Главная"},
                                                  {1032, "Раскадровка"}, {1033, "Проекты"},        {1034, "Фильтры"}};
    for (const auto &[kind, title] : kinds) {
        auto page = std::make_unique<GalleryPage>(kind, QString::fromUtf8(title));
        page->resize(360, 160);
        page->layout()->activate();
        pages.push_back(std::move(page));
    }

    // A fixed canvas with fixed positions: unlike sheet(), it does not grow, so a larger window or
    // another row of pages needs new numbers here.
    QImage image(QSize(1180, 1000) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0x3A, 0x3F, 0x47));
    QPainter painter(&image);
    // at is the corner of the window itself; the shadow starts further up and left by its own
    // size. The shadow is drawn first so that the window covers its middle.
    auto paintWindow = [&painter, ratio](CWindow &window, QPoint at) {
        const int size = window.border()->shadowSize();
        const QSize logical = window.size() + QSize(2 * size, 2 * size);
        QImage shadow = CShadowPanel::shadowImage(logical * ratio, window.border(), ratio);
        // The shadow was asked for in device pixels. Without this ratio the painter would draw it
        // 1.5 times too large on the 1.5x page.
        shadow.setDevicePixelRatio(ratio);
        painter.drawImage(at - QPoint(size, size), shadow);
        // Pixels the window leaves unpainted, such as those outside rounded corners, then stay
        // transparent and let the shadow show.
        window.setAttribute(Qt::WA_TranslucentBackground);
        painter.drawImage(at, render(window, ratio));
    };
    paintWindow(dialog, QPoint(40, 40));
    paintWindow(message, QPoint(600, 40));
    paintWindow(menu, QPoint(40, 330));
    paintWindow(popup, QPoint(300, 330));
    int x = 20;
    int y = 520;
    for (auto &page : pages) {
        painter.drawImage(QPoint(x, y), render(*page, ratio));
        x += 380;
        // A page that would cross the right edge starts a new row. Pages stand at x = 20, 400 and
        // 780, the third ending at 1140; the next would start at 1160, so it goes to x = 20, y =
        // 720. The six pages fill two rows and end at 880.
        if (x + 360 > 1180) {
            x = 20;
            y += 200;
        }
    }
    return image;
}

// Installs the theme and writes its pages; returns the number of files it could not write.
inline int writePages(const QString &folder)
{
    // The application object registers the animated check, radio and toggle icons; the gallery runs
    // without one.
    CAnimationIcon::registerIcons();
    // The theme is installed before the first widget is made. owner is declared before keep, so
    // the widgets are destroyed first.
    QObject owner;
    ThemeInstaller::install(&owner);
    const QColor page(0x22, 0x26, 0x2C);
    int failures = 0;
    // Must outlive both row lists, which hold plain pointers into it.
    std::vector<std::unique_ptr<QWidget>> keep;
    // The rows are built once and drawn at both ratios, which works because sheet() restores every
    // widget.
    const std::vector<Row> buttons = buttonRows(keep);
    const std::vector<Row> controls = controlRows(keep);
    // Shown widgets lay themselves out and take their scroll ranges through posted events.
    QCoreApplication::processEvents();
    for (double ratio : {1.0, 1.5}) {
        // The comparison is exact because ratio is one of the two literals above, not a computed
        // value.
        const QString suffix = ratio == 1.0 ? QStringLiteral("1x") : QStringLiteral("1.5x");
        // A failed save adds 1, so the result lies between 0 and 6, and a failure does not stop
        // the files after it. QImage::save() creates no directories, so the folder must already
        // exist.
        failures += !save(sheet(buttons, page, ratio), QStringLiteral("%1/theme-buttons@%2.png").arg(folder, suffix));
        failures += !save(sheet(controls, page, ratio), QStringLiteral("%1/theme-controls@%2.png").arg(folder, suffix));
        failures += !save(windowsSheet(ratio), QStringLiteral("%1/theme-windows@%2.png").arg(folder, suffix));
    }
    return failures;
}

} // namespace gallerytheme
