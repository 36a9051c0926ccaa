/*
 * Joins a small colour picker to a sliding clear button that is attached to the picker's inner
 * CButton. Hide delay, slide size and animation come from the palette; without one only a delay of
 * 500 and a size of 20 by 20 are set.
 */
#include "properties/clearablecoloreditor.h"

#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/slidebutton.h"

namespace {

constexpr int kClearButtonStyle = 1056;
constexpr int kHideDelayMetric = 1013;
constexpr int kSlideSize = 1010;
constexpr int kSlideAnimation = 1009;

} // namespace

ClearableColorEditor::ClearableColorEditor(const QString &property, QWidget *buttonParent, QWidget *parent)
    : PropertyEditor(SmallColorPicker, property, parent)
    , m_clearButton(new SlideButton(buttonParent, qobject_cast<CButton *>(editorWidget())))
{
    m_clearButton->setStyleType(kClearButtonStyle);
    m_clearButton->setIcon(QStringLiteral(":/svg/cross-12.svg"));
    if (Cpalette *palette = Cpalette::current()) {
        m_clearButton->setHideDelay(palette->metric(kHideDelayMetric));
        m_clearButton->setSlideSize(palette->defaultSize(kSlideSize));
        m_clearButton->setAnimation(palette->animationParams(kSlideAnimation));
    } else {
        m_clearButton->setHideDelay(500);
        m_clearButton->setSlideSize(QSize(20, 20));
    }
    // The button starts hidden and barred from sliding, until a caller allows it through
    // clearButton().
    m_clearButton->setSlideAllowed(false);
    m_clearButton->hide();
}

ClearableColorEditor::~ClearableColorEditor() = default;
