// The looks of windows, dialogs, panels and pages, labels, delimiters, fields, spin boxes, sliders,
// progress and scroll bars, and the selection overlay by style type.
#include "widgets/ithemeddotbar.h"
#include "widgets/ithemedtoolbarpage.h"
#include "widgets/resizeroverlay.h"
#include "widgets/style.h"

#include "uilib/anim/canimateionprop.h"
#include "uilib/anim/canimationwidget.h"
#include "uilib/draw/cdrawarrow.h"
#include "uilib/draw/cspinboxdraw.h"
#include "uilib/edits/clinedit.h"
#include "uilib/edits/ctextedit.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/paint/colorfunctions.h"
#include "uilib/popup/cwindowmenu.h"
#include "uilib/progress/cprogressbar.h"
#include "uilib/scroll/canimationscrollbar.h"
#include "uilib/slider/cslider.h"
#include "uilib/style/cmenudraw.h"
#include "uilib/style/cuifont.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cdelimiter.h"
#include "uilib/widgets/cpanel.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cborder.h"
#include "uilib/windows/cdialog.h"
#include "uilib/windows/cdialogmessage.h"
#include "uilib/windows/ctitlebar.h"
#include "uilib/windows/cwindow.h"

#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QScrollBar>

namespace {

// Fully transparent, yet a valid color: where it is set, it replaces whatever color the base look
// had put there.
const QColor kTransparent(Qt::transparent);
// Default-constructed, so QColor::isValid() is false for it. That makes it different from
// kTransparent, which is a real color with alpha 0; the two must not be swapped.
const QColor kNone;

// The markers are groove, disabled groove, chunk and disabled chunk, in the order
// progressBarStyleSheet passes them. The chunk width of 1px makes the filled part grow evenly
// instead of in visible blocks.
const char kProgressBarSheet[] = "QProgressBar {    background-color: %1;    border: none;}"
                                 "QProgressBar:disabled {    background-color: %2;}"
                                 "QProgressBar::chunk {    background-color: %3;    width: 1px;}"
                                 "QProgressBar::chunk:disabled {    background-color: %4;}";

// %1 is the bar's thickness and %2 the length of an arrow button. %2 is also the padding at both
// ends, which keeps the handle from running under the arrows. %3 to %5 shape the handle, %6 to %8
// color it, %9 and %10 color the arrow buttons and %11 is the background. The number of a marker,
// not its place in the text, decides which value it gets, so %11 may stand first.
const char kScrollBarSheet[] =
    "QScrollBar {    border: 0px solid red;    background: %11;}"
    "QScrollBar:horizontal {    height: %1px;    padding: 0px %2px;}"
    "QScrollBar:vertical {    width: %1px;    padding: %2px 0px;}"
    "QScrollBar::handle {    border: none;    border-radius: %5px;    background: %6;}"
    "QScrollBar::handle:hover {    background: %7;}"
    "QScrollBar::handle:pressed {    background: %8;}"
    "QScrollBar::handle:horizontal {    min-width: %4px;    margin: %3px %3px;}"
    "QScrollBar::handle:vertical {    min-height: %4px;    margin: %3px %3px;}"
    "QScrollBar::add-page,QScrollBar::sub-page {    background: transparent;}"
    "QScrollBar::add-line,QScrollBar::sub-line {    border: 0px solid transparent;    background: transparent;}"
    "QScrollBar::add-line:hover,QScrollBar::sub-line:hover {    background: %9;}"
    "QScrollBar::add-line:pressed,QScrollBar::sub-line:pressed {    background: %10;}"
    "QScrollBar::add-line:horizontal,QScrollBar::sub-line:horizontal {    width: %2px;}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical {    height: %2px;}"
    "QScrollBar::sub-line:horizontal {    subcontrol-position: left;}"
    "QScrollBar::left-arrow {    image: url(:svg/scrollbar-arrow-left.svg);}"
    "QScrollBar::right-arrow {    image: url(:svg/scrollbar-arrow-right.svg);}"
    "QScrollBar::up-arrow {    image: url(:svg/scrollbar-arrow-up.svg);}"
    "QScrollBar::down-arrow {    image: url(:svg/scrollbar-arrow-down.svg);}";

// Fills the eight state slots as two equal groups of four, so both groups react alike to hover and
// press. The last slot of each group gets the invalid color.
CStateColors repeated(const QColor &normal, const QColor &hover, const QColor &pressed)
{
    return CStateColors(normal, hover, pressed, kNone, normal, hover, pressed, kNone);
}

// Clears just the Normal and Hover slots and keeps what the others hold, so a border colored this
// way does not show in those two states. It works on its own parameter; the caller has to set the
// result on the widget.
CStateColors withTransparentRest(CStateColors colors)
{
    colors.set(CStateColors::Normal, kTransparent);
    colors.set(CStateColors::Hover, kTransparent);
    return colors;
}

// Qt polishes a widget and its children again whenever a style sheet is set, even if the text is
// the same. The comparison spares that work when a look is applied repeatedly.
void setStyleSheetIfChanged(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

// The widget's vertical box layout, made with no margins and no spacing when it has none; null when
// it has a layout of another kind.
QBoxLayout *ensureVBoxLayout(QWidget *widget)
{
    if (!widget)
        return nullptr;
    if (!widget->layout()) {
        // Constructing the layout with the widget as parent also installs it, so the lookup below
        // finds it and the widget owns it.
        auto *layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // A QBoxLayout can run in four directions, so its class alone proves nothing. Rows are refused
    // here, and so is a column that runs from bottom to top.
    auto *box = qobject_cast<QBoxLayout *>(widget->layout());
    return box && box->direction() == QBoxLayout::TopToBottom ? box : nullptr;
}

// Runs from the last item to the first, because taking an item out shifts the ones after it. With
// spacer, button, spacer it removes index 2, keeps 1 and removes 0. takeAt hands over ownership,
// hence the delete. Spacers inside nested layouts are not touched.
void removeSpacers(QBoxLayout *layout)
{
    for (int i = layout->count() - 1; i >= 0; --i) {
        if (layout->itemAt(i)->spacerItem())
            delete layout->takeAt(i);
    }
}

// The bubble of a time slider's trim handle: a rounded box with a small arrow under it pointing at the
// groove. The arrow's tip, 8 pixels lower, is the point of the handle that sits on its value.
QPainterPath trimBubble(const CPanelDraw *panel, const QRect &paintRect, bool lower)
{
    // Half the full paint width is measured from the body's right edge for the lower handle and
    // from its left edge for the upper one. With margins of 4 on both sides and a width of 60, the
    // body spans 4 to 56, so the lower tip is at 26 and the upper at 34, each 4 pixels off the
    // center at 30. Without margins both are at 30.
    const int width = paintRect.width();
    QRectF body(paintRect.marginsRemoved(panel->margins()));
    // The body gives up its lowest 5 pixels to the arrow; the tip then lies where the body's
    // bottom was before.
    body.setBottom(body.bottom() - 5);
    const QPointF tip(lower ? body.right() - width / 2 : body.left() + width / 2, body.bottom() + 5);
    // Building the shape also reports the hot spot to the slider, so the point that marks the
    // value follows the handle's current size. A handle with no slider behind it just gets its
    // outline.
    if (CSlider *slider = sliderFromProperty(panel->widget())) {
        const QPoint hotSpot = (tip + QPointF(0, 8)).toPoint();
        if (lower)
            slider->setLowerTrimHotSpot(hotSpot);
        else
            slider->setUpperTrimHotSpot(hotSpot);
    }
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(body, 7, 7);
    path.closeSubpath();
    path.moveTo(tip);
    // The arrow is 6 pixels wide at its base and 5 high, and the base lies exactly on the body's
    // bottom edge.
    path.lineTo(tip.x() - 3, tip.y() - 5);
    path.lineTo(tip.x() + 3, tip.y() - 5);
    path.closeSubpath();
    // Merges box and arrow into one outline, so no edge is left where the two meet.
    return path.simplified();
}

// The shape callback receives the panel and the rectangle but not which handle it is for, so each
// side has a function of its own that fixes the flag.
QPainterPath lowerTrimBubble(const CPanelDraw *panel, const QRect &paintRect)
{
    return trimBubble(panel, paintRect, true);
}

QPainterPath upperTrimBubble(const CPanelDraw *panel, const QRect &paintRect)
{
    return trimBubble(panel, paintRect, false);
}

} // namespace

// Windows and dialogs.

void Style::applyWindow(CWindow *window, int styleType)
{
    if (!window)
        return;
    switch (styleType) {
    case 1:
        // The base look goes first, here and in the cases below, so that the values set after it
        // win wherever both set the same property.
        Cpalette::applyWindow(window, styleType);
        applyDialog(window);
        break;
    case 2:
        // A message box is a dialog too: without the dialog's margins its text would touch the edges.
        // A menu of this kind (the projects page's) is no dialog: it keeps its items' own width.
        Cpalette::applyWindow(window, styleType);
        if (!qobject_cast<CWindowMenu *>(window))
            applyDialog(window);
        if (auto *message = dynamic_cast<CDialogMessage *>(window))
            setWidgetFont(message->textLabel(), 16, 50, CUiFont::family());
        break;
    case 3:
    case 5: {
        Cpalette::applyWindow(window, styleType);
        // One metric serves as top and bottom margin and as corner radius, so the content begins
        // where the rounded corners end.
        const int d = metric(1000);
        window->setContentsMargins(0, d, 0, d);
        window->border()->setCornerRadii(CornerRadii(d));
        break;
    }
    case 6:
        Cpalette::applyWindow(window, styleType);
        if (QWidget *content = window->contentWidget())
            content->setMinimumWidth(300);
        break;
    case 1036:
        // The base is asked for type 1, but applyDialog is not called as it is in the case for 1
        // above. The window therefore keeps the base's title and margins, apart from the title
        // bar's border color.
        Cpalette::applyWindow(window, 1);
        if (CTitleBar *bar = window->titleBar())
            bar->setBorderColors(CStateColors(color(1)));
        break;
    case 1049: {
        // Builds on type 3 and then replaces its margins, border and minimum width; the corner
        // radius is what type 3 set. The call has to stay first, or it would undo the settings
        // below.
        applyWindow(window, 3);
        window->setMinimumWidth(0);
        if (QWidget *content = window->contentWidget()) {
            if (QLayout *layout = content->layout())
                layout->setSpacing(metric(1037));
        }
        window->setContentsMargins(margins(1017));
        CBorder *border = window->border();
        border->setBackground(QBrush(color(6)));
        border->setColor(color(7));
        border->setWidth(metric(3));
        border->setShadowColor(color(8));
        break;
    }
    default:
        Cpalette::applyWindow(window, styleType);
        break;
    }
}

// A dialog: a large left-aligned title, generous margins and a row of buttons that share its width.
void Style::applyDialog(CWindow *window)
{
    if (dialogFlag()) {
        if (QWidget *content = window->contentWidget())
            content->setMinimumWidth(366);
    }
    if (CTitleBar *bar = window->titleBar()) {
        // The 24 on the left is the same as in the content column and the button row below, which
        // lines up title, content and buttons. Change all three together.
        bar->setContentsMargins(24, 0, 0, 0);
        if (CWidgetText *title = bar->titleLabel()) {
            title->setWordWrap(true);
            title->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
            title->setContentsMargins(0, 19, 0, 3);
            setWidgetFont(title, 20, 50, CUiFont::family());
        }
    }
    // The title settings above apply to any window with a title bar. The content column and button
    // row exist on a CDialog alone, so other windows stop here.
    auto *dialog = dynamic_cast<CDialog *>(window);
    if (!dialog)
        return;
    // Null when the content panel has a layout that is not a top-to-bottom box; that layout then
    // keeps its own margins and spacing.
    if (QBoxLayout *column = ensureVBoxLayout(dialog->contentPanel())) {
        column->setContentsMargins(24, 11, 24, 11);
        column->setSpacing(17);
    }
    if (QBoxLayout *row = dialog->buttonLayout()) {
        row->setContentsMargins(24, 24, 24, 24);
        row->setSpacing(10);
        // A stretch or spacer would take part of the width that the buttons are to share.
        removeSpacers(row);
    }
    if (QWidget *panel = dialog->buttonPanel()) {
        // The search includes nested children but finds just the buttons that exist now; one added
        // later needs the look applied again. With the spacers gone, expanding buttons fill the
        // row: at a width of 366, less 48 for margins and 10 for spacing, two buttons with small
        // size hints get 154 each.
        const QList<CButton *> buttons = panel->findChildren<CButton *>();
        for (CButton *button : buttons)
            button->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    }
}

// Panels and page frames.

void Style::applyPanel(CPanelDraw *panel, int styleType)
{
    if (!panel)
        return;
    switch (styleType) {
    case 1027:
    case 1028:
        panel->setBorderColors(
            CStateColors(color(1), color(1), color(1), color(1), color(1), color(1), color(1), color(1)));
        // QMargins counts left, top, right, bottom, so 1027 has a line at the top and 1028 one at
        // the top and one at the bottom.
        panel->setBorderWidths(styleType == 1027 ? QMargins(0, 1, 0, 0) : QMargins(0, 1, 0, 1));
        break;
    case 1029:
    case 1030:
    case 1031:
    case 1032:
    case 1033:
    case 1034:
        applyToolbarPage(panel, styleType);
        break;
    default:
        Cpalette::applyPanel(panel, styleType);
        break;
    }
}

// The frame of the main window's pages: a toolbar row over the content, with separator lines.
void Style::applyToolbarPage(CPanelDraw *panel, int styleType)
{
    // A panel whose class does not implement IThemedToolbarPage stays as it is: applyPanel sends
    // these types here without calling the base look.
    auto *page = dynamic_cast<IThemedToolbarPage *>(panel);
    if (!page)
        return;
    CPanel *toolbar = page->toolbar();
    if (!toolbar)
        return;
    const CStateColors line(color(1018));
    // Shared starting values, which the switch below may override: 1034, for instance, replaces
    // both the height and the toolbar background. This block must therefore stay ahead of the
    // switch. Type 1032 sets its own height and background and takes no line color.
    if (styleType != 1032) {
        toolbar->setFixedHeight(metric(1021));
        toolbar->setBackgroundColors(CStateColors(color(2)));
        toolbar->setBorderColors(line);
        panel->setBorderColors(line);
    }
    switch (styleType) {
    case 1029:
    case 1030:
        toolbar->setBorderWidths(styleType == 1029 ? QMargins(0, 1, 1, 0) : QMargins(0, 1, 0, 0));
        panel->setBorderWidths(QMargins(0, 0, 1, 1));
        panel->setBackgroundColors(CStateColors(color(1014)));
        break;
    case 1031:
        toolbar->setBorderWidths(QMargins(0, 1, 0, 0));
        // Content and panel are filled with the same color as the separator lines, so a line does
        // not stand out against them.
        if (CPanel *content = page->contentWidget())
            content->setBackgroundColors(CStateColors(color(1018)));
        panel->setBackgroundColors(CStateColors(color(1018)));
        break;
    case 1032:
        panel->setBackgroundColors(CStateColors(color(1021)));
        toolbar->setFixedHeight(metric(1060));
        toolbar->setBackgroundColors(CStateColors(color(1020)));
        break;
    case 1033:
        toolbar->setBorderWidths(QMargins(0, 1, 0, 0));
        panel->setBackgroundColors(CStateColors(color(1014)));
        break;
    // The toolbar's bottom line and the footer's top line set both off from the content between
    // them. Panel, toolbar and footer each have a left line of their own.
    case 1034: {
        setWidgetFont(toolbar, 14, 50, CUiFont::family());
        toolbar->setFixedHeight(48);
        toolbar->setBorderWidths(QMargins(1, 0, 0, 1));
        toolbar->setBackgroundColors(CStateColors(color(1014)));
        if (QBoxLayout *buttons = page->toolbarButtonsLayout())
            buttons->setContentsMargins(5, 0, 3, 0);
        panel->setBorderWidths(QMargins(1, 0, 0, 0));
        panel->setBackgroundColors(CStateColors(color(6)));
        // The footer is optional, and so is its layout; a page without one is complete after the
        // lines above.
        if (CPanel *footer = page->footer()) {
            footer->setBackgroundColors(CStateColors(color(1014)));
            footer->setBorderColors(line);
            footer->setBorderWidths(QMargins(1, 1, 0, 0));
            if (QLayout *layout = footer->layout()) {
                layout->setContentsMargins(12, 12, 10, 12);
                layout->setSpacing(6);
            }
        }
        break;
    }
    default:
        break;
    }
}

void Style::applyEditPanel(CPanelDraw *panel)
{
    if (!panel)
        return;
    Cpalette::applyEditPanel(panel);
    // Comes after the base look so that the faded color wins. The Text role alone is changed; the
    // other palette roles stay as the base left them.
    setWidgetRoleColor(panel->widget(), QPalette::Text, fadedTextColor());
}

// Labels and delimiters.

void Style::applyLabel(QLabel *label, int styleType)
{
    if (!label)
        return;
    // The plain types differ in these three values alone, so their cases just fill in a Look and
    // the code after the switch applies it. A type that needs more does its own work and returns
    // from inside the switch.
    struct Look
    {
        int size;
        int weight;
        bool faded;
    };
    Look look{};
    switch (styleType) {
    case 1019:
        look = {12, 50, true};
        break;
    case 1020:
        look = {14, 50, false};
        break;
    case 1021:
        look = {14, 50, true};
        break;
    case 1022:
        look = {15, 50, false};
        break;
    case 1023:
        look = {15, 50, true};
        break;
    case 1024:
        look = {20, 63, false};
        break;
    case 1025:
        // The base gets type 7 instead of 1025, and the early return leaves the text color to it.
        Cpalette::applyLabel(label, 7);
        label->setWordWrap(true);
        setWidgetFont(label, 20, 75, CUiFont::family());
        // An ignored width hint keeps a long text from widening the window; the label takes the
        // width it is given and wraps.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        return;
    case 1026:
        look = {24, 50, false};
        break;
    default:
        Cpalette::applyLabel(label, styleType);
        return;
    }
    // The base look must precede the font and color, which would otherwise be at risk of being
    // overwritten by it.
    Cpalette::applyLabel(label, styleType);
    setWidgetFont(label, look.size, look.weight, CUiFont::family());
    setWidgetTextColor(label, look.faded ? fadedTextColor() : textColor());
}

void Style::applyDelimiter(QWidget *delimiter, int styleType)
{
    auto *line = qobject_cast<CDelimiter *>(delimiter);
    // A null pointer or a widget of another class also fails this test and is handed to the base
    // unchanged.
    if (!line || styleType != 1070) {
        Cpalette::applyDelimiter(delimiter, styleType);
        return;
    }
    line->setColor(color(1));
    // The 3 pixels of width are one of space, the line itself at offset 1, and one more of space.
    line->setFixedSize(3, 20);
    line->setLineOffset(1);
    line->setLineWidth(1);
    line->setOrientation(Qt::Vertical);
}

// Fields.

void Style::applyLineEdit(CLinEdit *edit, int styleType)
{
    if (!edit)
        return;
    switch (styleType) {
    case 1040:
        // Types 29 and 31 have no case here, so the nested calls in this switch end in the base
        // look. Each comes first in its case, because what follows refines it.
        applyLineEdit(edit, 29);
        edit->setMaxLength(255);
        edit->setMaximumWidth(200);
        edit->setFixedHeight(metric(25));
        edit->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        edit->setBackgroundColors(CStateColors(color(1014)));
        break;
    case 1041:
    case 1042:
        applyLineEdit(edit, 29);
        setWidgetTextColor(edit, textColor());
        // Focus comes by click alone, so the Tab key passes over these fields.
        edit->setFocusPolicy(Qt::ClickFocus);
        edit->setMargins(QMargins(3, 3, 3, 3));
        if (styleType == 1041) {
            edit->setPadding(QMargins(3, 0, 3, 0));
            edit->setTextOffset(-1);
            // Reads back the border colors that type 29 has just set and clears two of them, so it
            // depends on the call above. Type 1042 starts from a color set of its own instead.
            edit->setBorderColors(withTransparentRest(edit->borderColors()));
            // Under the Maximum policy below, the size hint is the widest the field may get, so
            // the layout has to be told that the padding has changed.
            edit->updateGeometry();
            edit->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        } else {
            edit->setBackgroundColors(stateColors(1009));
            edit->setBorderColors(withTransparentRest(stateColors(1010)));
            edit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        }
        break;
    case 1065:
        applyLineEdit(edit, 29);
        setWidgetFont(edit, 20, 50, QStringLiteral("Segoe UI Mono"));
        edit->setPadding(QMargins(17, 10, 17, 10));
        edit->setAlignment(Qt::AlignCenter);
        // Both directions are fixed, so the layout holds the field at its size hint and never
        // stretches it.
        edit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        break;
    case 1066:
        applyLineEdit(edit, 31);
        edit->setIcon(QStringLiteral(":/svg/modelfilter-search.svg"));
        edit->setIconColors(CStateColors(color(7)));
        edit->setIconMargins(QMargins(6, 0, 0, 0));
        edit->setCornerRadii(CornerRadii(0));
        // Leaves a single line along the bottom edge, which goes with the square corners.
        edit->setBorderWidths(QMargins(0, 0, 0, 1));
        edit->setBackgroundColors(CStateColors(color(1)));
        break;
    default:
        Cpalette::applyLineEdit(edit, styleType);
        break;
    }
}

void Style::applyTextEdit(CTextEdit *edit, int styleType)
{
    if (!edit)
        return;
    switch (styleType) {
    case 34:
    case 35:
        Cpalette::applyTextEdit(edit, styleType);
        // Type 39 replaces the scroll bars with animated ones, see applyScrollView. The types
        // below that build on 34 or 35 get these bars and the padding through the nested call.
        applyScrollView(edit, 39);
        edit->setPadding(QMargins(8, 4, 8, 2));
        break;
    case 1057:
        applyTextEdit(edit, 34);
        // Takes the normal color alone out of each set, leaving its hover and other variants
        // unused.
        edit->setBackgroundColors(CStateColors(stateColors(4).normal()));
        edit->setBorderColors(CStateColors(stateColors(5).normal()));
        break;
    case 1074:
        applyTextEdit(edit, 35);
        edit->setBackgroundColors(CStateColors(kTransparent));
        edit->setBorderColors(CStateColors(kTransparent));
        break;
    default:
        Cpalette::applyTextEdit(edit, styleType);
        break;
    }
}

void Style::applySpinBox(CSpinBoxDraw *spinBox, int styleType)
{
    if (!spinBox)
        return;
    switch (styleType) {
    case 1035: {
        // Type 36 has no case of its own and so reaches the base; the colors below then replace
        // part of its look.
        applySpinBox(spinBox, 36);
        const CStateColors arrows =
            repeated(QColor(0x80, 0x80, 0x80), withAlpha(Qt::black, 0.3), withAlpha(Qt::black, 0.6));
        spinBox->upArrow()->setIndicatorColors(arrows);
        spinBox->downArrow()->setIndicatorColors(arrows);
        spinBox->setBackgroundColors(CStateColors(kTransparent));
        spinBox->setBorderColors(stateColors(1010));
        setWidgetTextColor(spinBox->widget(), color(16));
        break;
    }
    case 1073:
        applySpinBox(spinBox, 36);
        spinBox->setPadding(QMargins(8, -1, -9, 0));
        spinBox->setBackgroundColors(CStateColors(kTransparent));
        spinBox->setBorderColors(CStateColors(kTransparent));
        // The CSpinBoxDraw holds the drawing side, while height and buttons belong to the Qt
        // widget. If that widget is no QAbstractSpinBox, the padding and colors are all it gets.
        if (auto *box = qobject_cast<QAbstractSpinBox *>(spinBox->widget())) {
            box->setFixedHeight(22);
            box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        }
        break;
    default:
        Cpalette::applySpinBox(spinBox, styleType);
        break;
    }
}

// Sliders.

void Style::applySlider(CSlider *slider, int styleType)
{
    if (!slider)
        return;
    switch (styleType) {
    case 37:
    case 1050: {
        // Type 1050 is handled entirely here and never reaches the base; 37 starts from the base
        // look and is then adjusted.
        if (styleType == 37)
            Cpalette::applySlider(slider, styleType);
        slider->setGrooveSize(2, 0);
        slider->setColors(QColor(0x99, 0x99, 0x99), color(1000));
        slider->setClickMode(0);
        CButton *handle = slider->handle();
        handle->setBackgroundColors(stateColors(1007));
        // Half of the handle's short side of 8, which rounds its ends completely.
        handle->setCornerRadii(CornerRadii(4));
        if (styleType == 37) {
            slider->setMinimumHeight(24);
            handle->setFixedSize(8, 24);
        } else {
            // The handle's sides are swapped against type 37, 24 by 8 instead of 8 by 24, to suit
            // a slider that runs vertically.
            slider->setFixedHeight(147);
            slider->setMinimumWidth(24);
            handle->setFixedSize(24, 8);
        }
        break;
    }
    case 1047:
    case 1059:
        applyTimeSlider(slider, styleType);
        break;
    default:
        Cpalette::applySlider(slider, styleType);
        break;
    }
}

// The player's and the trim editor's time sliders: a round knob, no tracking while dragging, steps in
// milliseconds; the trim editor's one also carries the two trim bubbles and tick marks.
void Style::applyTimeSlider(CSlider *slider, int styleType)
{
    // Without tracking, a Qt slider emits valueChanged when the knob is released, not for every
    // step of a drag.
    slider->setTracking(false);
    slider->setSingleStep(metric(1034));
    slider->setPageStep(metric(1033));
    slider->setClickMode(1);
    CButton *handle = slider->handle();
    handle->setBackgroundColors(stateColors(1012));
    // Half of the 20 pixel size set below, which makes the knob a circle. The two numbers have to
    // change together.
    handle->setCornerRadii(CornerRadii(10));
    handle->setBorderWidths(QMargins(2, 2, 2, 2));
    handle->setBorderColors(stateColors(1004));
    handle->setFixedSize(20, 20);
    handle->setFocusHover(1);
    handle->setFocusPolicy(slider->focusPolicy());
    slider->setEndExclusive(1);
    // With no groove and transparent colors just the knob remains visible. The return skips the
    // marks and trim handles, which belong to 1047.
    if (styleType == 1059) {
        slider->setFixedHeight(20);
        slider->setGrooveSize(0, 0);
        slider->setColors(kTransparent, kTransparent);
        slider->setFocusPolicy(Qt::ClickFocus);
        return;
    }
    slider->setMarkSize(QSize(2, 16), 0);
    slider->setMinimumHeight(20);
    slider->setGrooveSize(2, 0);
    slider->setGrooveInsetMode(2);
    slider->setColors(QColor(0x99, 0x99, 0x99), QColor(0xCA, 0xCA, 0xCA));
    slider->setTrimColors(QColor(0x99, 0x99, 0x99), color(0));
    applyTrimHandle(slider->lowerTrimHandle(), true);
    applyTrimHandle(slider->upperTrimHandle(), false);
}

void Style::applyTrimHandle(CButton *handle, bool lower)
{
    if (!handle)
        return;
    // Of the 8 at the bottom, trimBubble uses 5 for the arrow, so 3 are left under the text inside
    // the box, close to the 4 on the other sides.
    handle->setPadding(QMargins(4, 4, 4, 8));
    handle->setBackgroundColors(stateColors(1003));
    handle->setTextColors(CStateColors(color(16)));
    if (CAnimationWidget *animation = handle->stateAnimation()) {
        animation->setDisabledOpacityDrop(1.0);
        const AnimationParams fade(QEasingCurve::OutCubic, 100, QEasingCurve::InCubic, 100, 0.0, 1.0);
        // Sets the fade just when it differs, so applying the look again leaves an animation that
        // already has these values alone.
        if (animation->animator()->params("disabledProgress") != fade)
            animation->setDisabledAnimation(fade);
    }
    const QFont font = CUiFont::font(12, 50);
    // Names the base class so that the drawing side's setFont runs and not another setFont
    // reachable through CButton.
    handle->CButtonDraw::setFont(font);
    handle->setSecondFont(font);
    handle->setSecondTextPlacement(1);
    handle->setSecondTextColors(CStateColors(withAlpha(color(16), 0.5)));
    handle->setSpacing(0);
    // A widget holds one graphics effect, and setting another deletes the first. The check keeps
    // the existing shadow when the look is applied again.
    if (!handle->graphicsEffect())
        ensureDropShadow(handle, QColor(0x2A, 0x2A, 0x2A), 8);
    handle->setShapePathCallback(lower ? lowerTrimBubble : upperTrimBubble);
}

// Progress and scroll bars.

QString Style::progressBarStyleSheet(const QColor &accent)
{
    // The disabled shades come from darker(150), which divides the brightness by 1.5: the groove's
    // 204 becomes 136, so #cccccc turns into #888888. name() writes #rrggbb without alpha, so a
    // translucent accent would come out opaque.
    const QColor groove(0xCC, 0xCC, 0xCC);
    return QString::fromLatin1(kProgressBarSheet)
        .arg(groove.name(), groove.darker(150).name(), accent.name(), accent.darker(150).name());
}

void Style::applyProgressBar(CProgressBar *progressBar, int styleType)
{
    if (!progressBar || styleType != 1052) {
        Cpalette::applyProgressBar(progressBar, styleType);
        return;
    }
    const QColor accent = color(1000);
    // The dot color is handed over separately, as the style sheet covers just the groove and
    // chunk.
    if (auto *dots = dynamic_cast<IThemedDotBar *>(progressBar))
        dots->setDotColor(accent);
    progressBar->setFixedHeight(4);
    setStyleSheetIfChanged(progressBar, progressBarStyleSheet(accent));
}

void Style::applyScrollView(QAbstractScrollArea *area, int styleType)
{
    // The animated bars, of type 40, are installed in place of the base look, not on top of it. A
    // null area goes to the base like any other type.
    if (styleType == 39 && area)
        installAnimationScrollBars(40, area, CAnimationScrollBar::NoReserve);
    else
        Cpalette::applyScrollView(area, styleType);
}

QString Style::scrollBarStyleSheet() const
{
    // The margin of (thickness - 6) / 2 on each side centers a handle 6 pixels thick: a bar of 16
    // gets margins of 5. The radius of 3 is half of those 6. An odd thickness rounds the margin
    // down, so 15 gives margins of 4 and a handle of 7.
    const int thickness = metric(1047);
    const QColor handle(0x7A, 0x79, 0x79);
    const QString hover = handle.lighter(110).name();
    // Pressed lies between rest and hover: the brightness is about 122 at rest, 134 on hover and
    // 128 when pressed. A pressed handle is also hovered, so the sheet needs its pressed rule
    // after the hover rule.
    const QString pressed = handle.lighter(105).name();
    // Each single arg() fills the lowest marker still left, so the calls must keep the order of %1
    // to %5. The last one fills %6 to %11 in one go, with the hover and pressed shades used for
    // both handle and arrow buttons.
    return QString::fromLatin1(kScrollBarSheet)
        .arg(thickness)
        .arg(20)
        .arg((thickness - 6) / 2)
        .arg(20)
        .arg(3)
        .arg(handle.name(), hover, pressed, hover, pressed, color(1029).name());
}

void Style::applyScrollBar(QWidget *scrollBar, int styleType)
{
    if (!scrollBar)
        return;
    // Its context menu (scroll here, top, bottom) is themed like every other menu.
    if (scrollBar->children().isEmpty())
        new CMenuDraw(scrollBar, 41);
    switch (styleType) {
    case 1068: {
        setStyleSheetIfChanged(scrollBar, scrollBarStyleSheet());
        auto *bar = qobject_cast<QScrollBar *>(scrollBar);
        // The same metric as in the style sheet, so the widget is exactly as thick as the sheet
        // assumes. Just the short side is fixed; a widget that is no QScrollBar is treated as
        // vertical.
        const int thickness = metric(1047);
        if (bar && bar->orientation() == Qt::Horizontal)
            bar->setFixedHeight(thickness);
        else
            scrollBar->setFixedWidth(thickness);
        break;
    }
    case 1069:
        // A scroll bar of another class is left as it is, with no fallback to the base look.
        if (auto *bar = qobject_cast<CAnimationScrollBar *>(scrollBar)) {
            const QColor handle(255, 255, 255, 30);
            const QColor pressed(255, 255, 255, 60);
            bar->setBarWidth(12);
            bar->setMargins(QMargins(0, 4, 4, 4));
            bar->setGrooveColor(handle);
            bar->setExpandOnHover(false);
            bar->setCornerRadius(2);
            // Hover repeats the normal color, so the handle changes only on a press, when its
            // alpha doubles from 30 to 60.
            bar->setHandleColors(repeated(handle, handle, pressed));
        }
        break;
    default:
        Cpalette::applyScrollBar(scrollBar, styleType);
        break;
    }
}

void Style::applyOverlay(ResizerOverlay *overlay, int styleType)
{
    // Unlike most looks here, this one has no base version to fall back on: other types leave the
    // overlay unchanged.
    if (!overlay || styleType != 1071)
        return;
    // Gathered in one value and handed over in a single call, so the overlay never has a
    // half-changed look. Frame and handles share color(0) and read as one shape, while 127 of 255
    // darkens the area outside by about half.
    ResizerOverlay::Appearance look;
    look.outsideColor = QColor(0, 0, 0, 127);
    look.grabMargin = 4;
    look.framePenWidth = 4;
    look.frameInset = 0;
    look.frameColor = color(0);
    look.framePenStyle = Qt::SolidLine;
    look.handleSize = 14;
    look.handleOffset = 0;
    look.handlePenWidth = 0;
    look.handleRadius = 0;
    look.handlePenColor = QColor();
    look.handleBrushColor = color(0);
    overlay->setAppearance(look);
}
