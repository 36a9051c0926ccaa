/*
 * Lays out an icon and a message label in the dialog's content panel and keeps the label's
 * wrapping in step with its text. The constructor builds the row, and addWidget stacks further
 * widgets under it in the same vertical layout. Both setText and the label's own change signal
 * lead to checkWrap, so text set directly through textLabel() is checked too.
 */
#include "uilib/windows/cdialogmessage.h"

#include "uilib/style/cpalette.h"
#include "uilib/widgets/cwidgeticon.h"
#include "uilib/widgets/cwidgettext.h"

#include <QBoxLayout>
#include <QLineEdit>

class CDialogMessage::Private
{
public:
    QVBoxLayout *contentLayout = nullptr;
    QBoxLayout *rowLayout = nullptr;
    CWidgetIcon *icon = nullptr;
    CWidgetText *text = nullptr;
};

// The base class is told to skip styling; applyStyle runs at the end instead, once the icon and
// label exist, unless the caller passes skipStyle.
CDialogMessage::CDialogMessage(QWidget *parent, bool skipStyle)
    : CDialog(2, Movable, parent, Default, true)
    , m(new Private)
{
    QWidget *panel = contentPanel();
    m->contentLayout = qobject_cast<QVBoxLayout *>(panel->layout());
    if (!m->contentLayout) {
        m->contentLayout = new QVBoxLayout(panel);
        m->contentLayout->setContentsMargins(0, 0, 0, 0);
        m->contentLayout->setSpacing(0);
    }
    const bool horizontal = Cpalette::current()->metric(6) == 1;
    m->rowLayout = new QBoxLayout(horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m->rowLayout->setContentsMargins(0, 0, 0, 0);
    m->rowLayout->setSpacing(0);
    m->contentLayout->addLayout(m->rowLayout);

    m->icon = new CWidgetIcon(this);
    m->icon->hide();
    m->text = new CWidgetText(9, this);
    if (horizontal)
        m->rowLayout->addWidget(m->icon);
    else
        m->rowLayout->addWidget(m->icon, 0, Qt::AlignHCenter);
    m->rowLayout->addWidget(m->text, 1);
    m->rowLayout->addStretch();

    connect(m->text, &CWidgetText::textChanged, this, [this] { checkWrap(); });
    if (!skipStyle)
        CWindow::applyStyle();
}

CDialogMessage::~CDialogMessage()
{
    delete m;
}

void CDialogMessage::setText(const QString &text)
{
    m->text->setText(text);
    // The label announces real changes only; the check is cheap, so it runs on every call too.
    checkWrap();
}

void CDialogMessage::setIcon(const QString &iconPath)
{
    m->icon->setIconByName(iconPath);
    m->icon->setVisible(!iconPath.isEmpty());
}

CWidgetText *CDialogMessage::textLabel() const
{
    return m->text;
}

CWidgetIcon *CDialogMessage::iconWidget() const
{
    return m->icon;
}

void CDialogMessage::addWidget(QWidget *widget, bool noValidation)
{
    if (!widget)
        return;
    m->contentLayout->addWidget(widget);
    auto *edit = qobject_cast<QLineEdit *>(widget);
    if (noValidation || !edit)
        return;
    // The default button is looked up at each change, so it may be added after the edit or
    // replaced later.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (QWidget *button = defaultButton())
            button->setEnabled(!text.isEmpty());
    });
}

void CDialogMessage::checkWrap()
{
    if (!m->text->wordWrap())
        return;
    // Only spaces separate words, so text joined by line breaks or tabs counts as one run; a run
    // of 100 characters still wraps at spaces, one of 101 does not.
    const QStringList words = m->text->text().split(QLatin1Char(' '));
    bool longWord = false;
    for (const QString &word : words) {
        if (word.size() > kLongestWrappedWord) {
            longWord = true;
            break;
        }
    }
    // Set on both outcomes, so a shorter text brings word wrapping back.
    m->text->setWrapAnywhere(longWord);
}
