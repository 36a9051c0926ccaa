// The running theme's windows, dialogs, panels, page frames, labels and delimiters.
#include "tests/widgets/themetesting.h"

#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cdelimiter.h"
#include "uilib/widgets/cpanel.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cborder.h"
#include "uilib/windows/cdialog.h"
#include "uilib/windows/cdialogmessage.h"
#include "uilib/windows/ctitlebar.h"
#include "uilib/windows/cwindow.h"
#include "widgets/ithemedtoolbarpage.h"

#include <QBoxLayout>
#include <QFontInfo>

#include <cmath>

using namespace themetest;

namespace {

// A page frame as the main window's pages are built: a toolbar row with a buttons row inside, the
// content below, and a footer row.
class PageDouble : public CPanel, public IThemedToolbarPage
{
public:
    // The rows are built first and applyStyle() comes last, because the accessors return null
    // until the members are set. Styling from the base constructor could not reach them either:
    // while CPanel is being constructed, virtual calls do not get to this class.
    explicit PageDouble(int kind)
        : CPanel(kind, nullptr, true)
    {
        auto *column = new QVBoxLayout(this);
        // No margins and no spacing, so the rows touch each other and the frame's edges. The pixel
        // positions in LibraryPageFrameAsPainted count on that.
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_toolbar = new CPanel(this);
        m_buttons = new QHBoxLayout(m_toolbar);
        m_content = new CPanel(this);
        m_footer = new CPanel(this);
        // Needs no member: the constructor installs the layout on the footer, which owns it, and
        // the tests reach it through footer()->layout().
        new QHBoxLayout(m_footer);
        column->addWidget(m_toolbar);
        // The stretch of 1 gives the content the spare height, while the toolbar and footer have
        // none.
        column->addWidget(m_content, 1);
        column->addWidget(m_footer);
        applyStyle();
    }

    CPanel *toolbar() const override { return m_toolbar; }
    // The pointer converts to the QBoxLayout of the interface; it is also the toolbar's own
    // layout, since it was constructed on m_toolbar.
    QBoxLayout *toolbarButtonsLayout() const override { return m_buttons; }
    CPanel *contentWidget() const override { return m_content; }
    CPanel *footer() const override { return m_footer; }

private:
    CPanel *m_toolbar = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    CPanel *m_content = nullptr;
    CPanel *m_footer = nullptr;
};

} // namespace

using ThemeWindows = ThemeTest;

// Covers the three parts of a styled dialog in turn: title bar, content column and button row,
// then the widths the buttons really get.
TEST_F(ThemeWindows, DialogsGetWideContentABigTitleAndARowOfEqualButtons)
{
    CDialog dialog(nullptr, CWindow::Default, true);
    auto *cancel = new CButton(1001, QString());
    cancel->setText(QStringLiteral("Отмена"));
    auto *save = new CButton(1000, QString());
    save->setText(QStringLiteral("Сохранить"));
    dialog.addButton(1, cancel);
    dialog.addButton(2, save, true);
    // Called once both buttons are in the dialog, since the size policies checked below belong to
    // the buttons themselves.
    dialog.applyStyle();

    EXPECT_EQ(dialog.contentWidget()->minimumWidth(), 366);
    // The 24 on the left equals the left margin of the content column, and the label adds none of
    // its own, so the title lines up with the text under it.
    EXPECT_EQ(dialog.titleBar()->contentsMargins(), QMargins(24, 0, 0, 0));
    CWidgetText *title = dialog.titleBar()->titleLabel();
    EXPECT_TRUE(title->wordWrap());
    EXPECT_EQ(title->alignment(), Qt::AlignLeft | Qt::AlignBottom);
    EXPECT_EQ(title->contentsMargins(), QMargins(0, 19, 0, 3));
    EXPECT_EQ(title->font().pixelSize(), 20);
    EXPECT_EQ(title->font().family(), QStringLiteral("Tahoma"));

    auto *column = qobject_cast<QBoxLayout *>(dialog.contentPanel()->layout());
    // The cast gives null for any other kind of layout, and ASSERT stops the test before the
    // pointer is used.
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->contentsMargins(), QMargins(24, 11, 24, 11));
    EXPECT_EQ(column->spacing(), 17);
    QBoxLayout *row = dialog.buttonLayout();
    EXPECT_EQ(row->contentsMargins(), QMargins(24, 24, 24, 24));
    EXPECT_EQ(row->spacing(), 10);
    // spacerItem() is null for an item that holds a widget or a layout, so this finds any stretch
    // left in the row.
    for (int i = 0; i < row->count(); ++i)
        EXPECT_EQ(row->itemAt(i)->spacerItem(), nullptr) << i;
    for (CButton *button : {cancel, save}) {
        // MinimumExpanding treats the size hint as the least width and asks for more, so a button
        // may grow but its text is not cut.
        EXPECT_EQ(button->sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
        EXPECT_EQ(button->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }
    // The buttons share the row: with the spacer gone neither keeps only its text's width.
    dialog.resize(dialog.preferredSize().expandedTo(QSize(500, 200)));
    // Layouts are normally recalculated when events are processed, and this dialog is never shown.
    // Without the call the widths below could be out of date.
    dialog.layout()->activate();
    EXPECT_GT(cancel->width(), cancel->sizeHint().width());
    // The widths need not be identical, since the two texts differ in length. In a dialog 500
    // wide, the margins of 24 and the spacing of 10 leave at most 442 for both buttons.
    EXPECT_LE(std::abs(cancel->width() - save->width()), save->sizeHint().width());
}

// While the export dialog asks whether to stop an export, dialogs keep their own width.
TEST_F(ThemeWindows, DialogsStayNarrowWhileTheDialogFlagIsOff)
{
    // Set before the dialog exists, because the dialog is styled as it is constructed. The flag
    // affects the content's width but not the title, which keeps its 20 pixels.
    theme().setDialogFlagSource([] { return false; });
    CDialog dialog;
    EXPECT_NE(dialog.contentWidget()->minimumWidth(), 366);
    EXPECT_EQ(dialog.titleBar()->titleLabel()->font().pixelSize(), 20);
}

TEST_F(ThemeWindows, MessageMenuAndNotificationWindows)
{
    // A message box: its text in 16 pixels, laid out with the dialog's margins.
    CDialogMessage message;
    EXPECT_EQ(message.textLabel()->font().pixelSize(), 16);
    // Weights are on Qt 5's scale, where 50 is normal, 63 demi-bold and 75 bold.
    EXPECT_EQ(message.textLabel()->font().weight(), 50);
    EXPECT_EQ(message.contentPanel()->layout()->contentsMargins(), QMargins(24, 11, 24, 11));
    EXPECT_EQ(message.titleBar()->titleLabel()->font().pixelSize(), 20);

    for (int kind : {3, 5}) {
        CWindow menu(kind, 0);
        EXPECT_EQ(menu.contentsMargins(), QMargins(0, 6, 0, 6)) << kind;
        EXPECT_EQ(menu.border()->cornerRadii(), CornerRadii(6)) << kind;
    }
    CWindow notification(6, 0);
    EXPECT_EQ(notification.contentWidget()->minimumWidth(), 300);

    CWindow titled(1036, CWindow::TitleBar);
    // A set made from one colour, so the border must be the same in all states.
    EXPECT_EQ(titled.titleBar()->borderColors(), CStateColors(whiteF(0.2)));
}

TEST_F(ThemeWindows, PopupPanelWindow)
{
    CWindow popup(1049, 0, nullptr, CWindow::Default, true);
    // The layout has to be there before applyStyle(), which sets its spacing.
    new QVBoxLayout(popup.contentWidget());
    // An arbitrary width that the style must reset; without it the check for 0 could pass with
    // nothing done.
    popup.setMinimumWidth(120);
    popup.applyStyle();
    EXPECT_EQ(popup.minimumWidth(), 0);
    EXPECT_EQ(popup.contentWidget()->layout()->spacing(), 14);
    EXPECT_EQ(popup.contentsMargins(), QMargins(10, 16, 10, 14));
    EXPECT_EQ(popup.border()->cornerRadii(), CornerRadii(6));
    EXPECT_EQ(popup.border()->background().color(), hex("#22262C"));
    // The border has the colour of the background, so the one-pixel edge blends into the face and
    // the shadow sets the popup off.
    EXPECT_EQ(popup.border()->color(), hex("#22262C"));
    EXPECT_EQ(popup.border()->storedWidth(), 1);
    EXPECT_EQ(popup.border()->shadowColor(), blackF(0.5));
}

TEST_F(ThemeWindows, SeparatorPanelsDrawAFaintLine)
{
    for (int kind : {1027, 1028}) {
        SCOPED_TRACE(kind);
        CPanel panel(kind);
        panel.resize(100, 20);
        EXPECT_EQ(panel.borderColors(), set8(whiteF(0.2), whiteF(0.2), whiteF(0.2), whiteF(0.2), whiteF(0.2),
                                             whiteF(0.2), whiteF(0.2), whiteF(0.2)));
        const QImage image = picture(panel, kBackdrop);
        // White at 20 % over the backdrop.
        const QColor line(int(std::lround(255 * 0.2 + 0x10 * 0.8)), int(std::lround(255 * 0.2 + 0x30 * 0.8)),
                          int(std::lround(255 * 0.2 + 0x50 * 0.8)));
        EXPECT_TRUE(nearColor(pixelAt(image, 50, 0), line)) << pixelAt(image, 50, 0).name().toStdString();
        EXPECT_TRUE(nearColor(pixelAt(image, 50, 10), kBackdrop));
        // Row 19 is the last of the 20. Kind 1028 has a line there as well as at the top, while
        // 1027 shows the backdrop.
        EXPECT_TRUE(nearColor(pixelAt(image, 50, 19), kind == 1028 ? line : kBackdrop));
    }
}

TEST_F(ThemeWindows, PageFramesByKind)
{
    const QColor toolbarFace = hex("#171A1E"); // c(2)
    const QColor line = hex("#333942");        // c(1018)
    const QColor page = hex("#22262C");        // c(1014)
    struct Case
    {
        int kind;
        int toolbarHeight;
        QColor toolbarFill;
        // Widths run left, top, right, bottom: {0, 1, 1, 0} is a line on top and one on the right.
        QMargins toolbarWidths;
        QColor pageFill;
        QMargins pageWidths;
    } cases[] = {
        {1029, 49, toolbarFace, {0, 1, 1, 0}, page, {0, 0, 1, 1}},
        {1030, 49, toolbarFace, {0, 1, 0, 0}, page, {0, 0, 1, 1}},
        {1031, 49, toolbarFace, {0, 1, 0, 0}, line, {0, 0, 0, 0}},
        {1032, 43, hex("#22262C"), {0, 0, 0, 0}, hex("#101215"), {0, 0, 0, 0}},
        {1033, 49, toolbarFace, {0, 1, 0, 0}, page, {0, 0, 0, 0}},
        {1034, 48, page, {1, 0, 0, 1}, hex("#22262C"), {1, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        PageDouble frame(c.kind);
        // Equal minimum and maximum heights fix the toolbar's height, whatever its buttons ask
        // for.
        EXPECT_EQ(frame.toolbar()->minimumHeight(), c.toolbarHeight);
        EXPECT_EQ(frame.toolbar()->maximumHeight(), c.toolbarHeight);
        EXPECT_EQ(frame.toolbar()->backgroundColors(), CStateColors(c.toolbarFill));
        EXPECT_EQ(frame.toolbar()->borderWidths(), c.toolbarWidths);
        EXPECT_EQ(frame.backgroundColors(), CStateColors(c.pageFill));
        EXPECT_EQ(frame.borderWidths(), c.pageWidths);
        // Kind 1032 has no border on either panel, so its border colours do not show and are left
        // out.
        if (c.kind != 1032) {
            EXPECT_EQ(frame.toolbar()->borderColors(), CStateColors(line));
            EXPECT_EQ(frame.borderColors(), CStateColors(line));
        }
    }
    PageDouble main(1031);
    EXPECT_EQ(main.contentWidget()->backgroundColors(), CStateColors(line));

    PageDouble properties(1034);
    EXPECT_EQ(properties.toolbar()->font().pixelSize(), 14);
    EXPECT_EQ(properties.toolbarButtonsLayout()->contentsMargins(), QMargins(5, 0, 3, 0));
    EXPECT_EQ(properties.footer()->backgroundColors(), CStateColors(page));
    EXPECT_EQ(properties.footer()->borderColors(), CStateColors(line));
    // Lines on the left and on top, the left one continuing those of the toolbar and the page.
    EXPECT_EQ(properties.footer()->borderWidths(), QMargins(1, 1, 0, 0));
    EXPECT_EQ(properties.footer()->layout()->contentsMargins(), QMargins(12, 12, 10, 12));
    EXPECT_EQ(properties.footer()->layout()->spacing(), 6);
}

// What the library page's frame looks like: a dark toolbar with a line on top, the content in the
// page colour, and lines on the right and at the bottom.
TEST_F(ThemeWindows, LibraryPageFrameAsPainted)
{
    PageDouble frame(1029);
    frame.resize(300, 200);
    // Gives the rows their places at 300 by 200 before painting. The toolbar is 49 high, so y = 20
    // falls inside it and y = 120 in the content; 199 and 299 are the last row and column.
    frame.layout()->activate();
    frame.show();
    const QImage image = frame.grab().toImage();
    EXPECT_TRUE(nearColor(image.pixelColor(150, 0), hex("#333942")));
    EXPECT_TRUE(nearColor(image.pixelColor(150, 20), hex("#171A1E")));
    EXPECT_TRUE(nearColor(image.pixelColor(150, 120), hex("#22262C")));
    EXPECT_TRUE(nearColor(image.pixelColor(150, 199), hex("#333942")));
    EXPECT_TRUE(nearColor(image.pixelColor(299, 120), hex("#333942")));
}

TEST_F(ThemeWindows, LabelsByKind)
{
    struct Case
    {
        int kind;
        int size;
        int weight;
        // Chooses between the faded text colour and the full #F4F4F4.
        bool faded;
    } cases[] = {
        {1019, 12, 50, true}, {1020, 14, 50, false}, {1021, 14, 50, true},  {1022, 15, 50, false},
        {1023, 15, 50, true}, {1024, 20, 63, false}, {1025, 20, 75, false}, {1026, 24, 50, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        CWidgetText label(c.kind);
        EXPECT_EQ(label.font().family(), QStringLiteral("Tahoma"));
        EXPECT_EQ(label.font().pixelSize(), c.size);
        EXPECT_EQ(label.font().weight(), c.weight);
        EXPECT_EQ(textColorOf(label), c.faded ? fadedLightText() : hex("#F4F4F4"));
    }
    CWidgetText heading(1025);
    EXPECT_TRUE(heading.wordWrap());
    // With Ignored the text's width has no say in the layout, so a long heading wraps instead of
    // widening its parent.
    EXPECT_EQ(heading.sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    EXPECT_EQ(heading.sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
}

TEST_F(ThemeWindows, DelimiterIsAThinVerticalLine)
{
    // Asks for a horizontal line on purpose: the style for kind 1070 must turn it upright.
    CDelimiter delimiter(1070, Qt::Horizontal);
    EXPECT_EQ(delimiter.orientation(), Qt::Vertical);
    EXPECT_EQ(delimiter.size(), QSize(3, 20));
    EXPECT_EQ(delimiter.color(), whiteF(0.2));
    const QImage image = picture(delimiter, QColor(Qt::black));
    const QColor line(51, 51, 51); // white at 20 % over black
    EXPECT_TRUE(nearColor(pixelAt(image, 1, 10), line)) << pixelAt(image, 1, 10).name().toStdString();
    // Of the three columns, the middle one is painted; the outer two stay as background, a pixel
    // of space on each side.
    EXPECT_TRUE(nearColor(pixelAt(image, 0, 10), QColor(Qt::black)));
    EXPECT_TRUE(nearColor(pixelAt(image, 2, 10), QColor(Qt::black)));
}
