/*
 * Builds the about box once, in its constructor, from fixed texts, the application's metadata and
 * the list of build components. addText() makes each styled label of the body and bulletRow() puts
 * one beside a bullet, with an optional faded second part. The colours are taken from the theme
 * first because these helpers read them from the members. addCloseButton() then fills the dialog's
 * button row, with the site link in front when a domain is set.
 */
#include "app/dialogs/aboutdialog2.h"

#include "app/dialogs/buildcomponents.h"
#include "app/export/labelededitor.h"
#include "uilib/csystemtools.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/paint/colorfunctions.h"
#include "uilib/paint/cornerradii.h"
#include "uilib/paint/cstatecolors.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cpanel.h"
#include "uilib/widgets/cwidgeticon.h"
#include "uilib/widgets/cwidgettext.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QUrl>

namespace {

const char *const FontFamily = "Tahoma";
constexpr int Bold = 75;
constexpr int Normal = 50;
constexpr int ContentWidth = 576;
constexpr int CloseButtonColorRole = 5;

const char *const Features[] = {
    "Обрезайте, склеивайте и разделяйте видео",
    "Добавляйте плавные переходы между сценами",
    "Применяйте фильтры и настраивайте яркость, контраст и насыщенность",
    "Накладывайте музыку и регулируйте громкость",
    "Экспортируйте готовое видео с настраиваемым качеством",
};

// Puts what is known of a component in brackets: licence and rights as "(licence. rights)", either
// one alone, or a fixed text saying that no licence is given when both are empty. The result is
// therefore never empty.
QString componentNotice(const BuildComponent &component)
{
    if (component.licence.isEmpty())
        return QStringLiteral("(%1)").arg(component.rights.isEmpty() ? QStringLiteral("лицензия не указана")
                                                                     : component.rights);
    // The two-argument arg() replaces both places in one pass, so a "%2" inside the licence text
    // is not taken for a placeholder.
    return component.rights.isEmpty() ? QStringLiteral("(%1)").arg(component.licence)
                                      : QStringLiteral("(%1. %2)").arg(component.licence, component.rights);
}

// The site's address as a link target: a bare domain is reached over HTTPS.
QString siteUrl(const QString &domain)
{
    // An address that already names a scheme is returned unchanged.
    const QUrl url(domain);
    return url.scheme().isEmpty() ? QStringLiteral("https://") + domain : domain;
}

} // namespace

AboutDialog2::AboutDialog2(QWidget *parent)
    : CDialog(parent, 3, false)
{
    const Cpalette *theme = Cpalette::current();
    // Without a current theme the dialog still gets readable colours, black and gray.
    m_textColor = theme ? theme->textColor() : QColor(Qt::black);
    m_fadedColor = theme ? theme->fadedTextColor() : QColor(Qt::gray);
    // The halved opacity is part of the colour, so whatever passes it on has to keep the alpha.
    m_fadedColor.setAlphaF(0.5);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    header->addWidget(addText(QStringLiteral("Kelvaron Видео Редактор"), 20, Bold, m_textColor));
    header->addWidget(
        addText(QStringLiteral("Версия: %1").arg(QCoreApplication::applicationVersion()), 13, Normal, m_fadedColor));
    header->addWidget(
        addText(QStringLiteral("Разрабочик: %1").arg(QCoreApplication::organizationName()), 13, Normal, m_fadedColor));
    auto *headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    headerRow->addWidget(new CWidgetIcon(":/about.svg", contentPanel()));
    headerRow->addLayout(header);

    // The body goes into the content panel, above the button row of the dialog.
    QVBoxLayout *body = ensureVBoxLayout(contentPanel(), QMargins(), 0);
    body->setContentsMargins(24, 0, 24, 16);
    body->setSpacing(0);
    body->addLayout(headerRow);
    body->addSpacing(16);
    body->addWidget(
        addText(QStringLiteral("Редактируйте видео профессионально и просто с помощью интуитивного видеоредактора"), 16,
                Bold, m_textColor));
    body->addSpacing(8);
    // The gap is added before each bullet except the first, so the spacing above the list is not
    // widened. The flag is set again for the component list below.
    bool first = true;
    for (const char *feature : Features) {
        if (!first)
            body->addSpacing(4);
        first = false;
        body->addLayout(bulletRow(QString::fromUtf8(feature)));
    }
    body->addSpacing(16);
    body->addWidget(
        addText(QStringLiteral("Программа включает компоненты сторонних разработчиков:"), 13, Normal, m_fadedColor));
    body->addSpacing(8);
    first = true;
    const QList<BuildComponent> components = buildComponents();
    for (const BuildComponent &component : components) {
        if (!first)
            body->addSpacing(8);
        first = false;
        // componentNotice() is never empty, so bulletRow() records a label for each component, in
        // list order; the feature rows pass no second text and stay out of componentLabels().
        body->addLayout(bulletRow(QStringLiteral("%1, версия %2").arg(component.name, component.version),
                                  componentNotice(component)));
    }
    addCloseButton();
    // The title bar keeps the height the window base gives it.
    contentWidget()->setFixedWidth(ContentWidth);
    // The content panel is handled as a plain widget elsewhere; only when it really is a CPanel
    // are there borders and padding to remove, which would otherwise add to the margins set above.
    if (auto *panel = dynamic_cast<CPanel *>(contentPanel())) {
        panel->setBorderWidths(QMargins());
        panel->setPadding(QMargins());
    }
}

CWidgetText *AboutDialog2::addText(const QString &text, int pixelSize, int weight, const QColor &color)
{
    // The panel owns the label; the layout it is put into later only places it.
    auto *label = new CWidgetText(contentPanel());
    label->setWordWrap(true);
    setWidgetFont(label, pixelSize, weight, QString::fromLatin1(FontFamily));
    setWidgetTextColor(label, color);
    label->setText(text);
    return label;
}

QHBoxLayout *AboutDialog2::bulletRow(const QString &text, const QString &second)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 0, 0, 0);
    row->setSpacing(8);
    // Aligned to the top, the bullet stays beside the first line when the text wraps.
    row->addWidget(addText(QStringLiteral("•"), 13, Normal, m_textColor), 0, Qt::AlignLeft | Qt::AlignTop);
    QString shown = text;
    if (!second.isEmpty()) {
        // The notice is escaped because the label shows rich text, where a "<" in a rights line
        // would start a tag. HexArgb keeps the faded colour's alpha, which the default name()
        // format drops.
        shown += QStringLiteral(" <span style='color:%1;'>%2</span>")
                     .arg(m_fadedColor.name(QColor::HexArgb), second.toHtmlEscaped());
    }
    CWidgetText *label = addText(shown, 13, Normal, m_textColor);
    // Only rows with a second text are recorded.
    if (!second.isEmpty())
        m_componentLabels.append(label);
    // The stretch gives the text all the width the bullet leaves.
    row->addWidget(label, 1);
    return row;
}

void AboutDialog2::addCloseButton()
{
    QBoxLayout *row = buttonLayout();
    if (row)
        row->setContentsMargins(24, 0, 24, 24);
    const QString domain = QCoreApplication::organizationDomain();
    // Without a domain or a button row no link is made and siteLink() stays null, so callers must
    // check it.
    if (!domain.isEmpty() && row) {
        const QString url = siteUrl(domain);
        m_siteLink = new CWidgetText(buttonPanel());
        setWidgetFont(m_siteLink, 13, Normal, QString::fromLatin1(FontFamily));
        m_siteLink->setWordWrap(true);
        m_siteLink->setText(CSystemTools::linkHtml(url, QStringLiteral("Сайт программы")));
        connect(m_siteLink, &QLabel::linkActivated, this,
                [](const QString &link) { CSystemTools::instance().openUrl(link); });
        // Position 0 puts the link ahead of whatever the row already holds.
        row->insertWidget(0, m_siteLink);
    }

    m_closeButton = new CButton(1001, buttonPanel());
    m_closeButton->setText(QStringLiteral("Закрыть"));
    const Cpalette *theme = Cpalette::current();
    const bool dark = theme && theme->isDark();
    const QColor rest = theme ? theme->color(CloseButtonColorRole) : QColor(Qt::lightGray);
    // The borders are translucent white on a dark theme and translucent black on a light one.
    // Pressing weakens the dark theme's border, alpha 60 to 30, and strengthens the light theme's,
    // 24 to 46.
    const QColor hoverBorder = dark ? QColor(255, 255, 255, 60) : QColor(0, 0, 0, 24);
    const QColor pressedBorder = dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 46);
    m_closeButton->setCornerRadii(CornerRadii(6));
    m_closeButton->setBorderWidths(QMargins(1, 1, 1, 1));
    m_closeButton->setPadding(QMargins(30, 10, 30, 10));
    m_closeButton->setBorderColors(CStateColors(Qt::transparent, hoverBorder, pressedBorder, Qt::transparent,
                                                Qt::transparent, hoverBorder, pressedBorder, Qt::transparent));
    // The background is transparent in the same places where the border colours above are visible,
    // so the button changes from a filled shape to an outline. Both lists repeat their first four
    // colours, and the two have to be changed together.
    m_closeButton->setBackgroundColors(
        CStateColors(rest, Qt::transparent, Qt::transparent, rest, rest, Qt::transparent, Qt::transparent, rest));
    m_closeButton->setTextColors(CStateColors(m_textColor));
    addButton(0, m_closeButton);
}
