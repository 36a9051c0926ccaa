/*
 * Keeps an angle and two mirror flags and edits them with four buttons in a grid. Clicks on the
 * rotate buttons and toggles of the flip buttons both lead to onButton, which updates the fields
 * and emits valueChanged. setValue works through the flip buttons too, so their checked state and
 * the stored flags stay in step.
 */
#include "properties/rotateflipeditor.h"

#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettext.h"

#include <QGridLayout>
#include <QSpacerItem>

namespace {

constexpr int kLabelStyle = 1022;
constexpr int kToolButtonStyle = 1053;
constexpr int kColumnSpacing = 10;
constexpr int kRowSpacing = 6;
constexpr int kGroupGap = 21;

} // namespace

RotateFlipEditor::RotateFlipEditor(QWidget *parent)
    : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kColumnSpacing);
    grid->setVerticalSpacing(kRowSpacing);
    m_rotateLabel = new CWidgetText(kLabelStyle, this);
    m_flipLabel = new CWidgetText(kLabelStyle, this);
    grid->addWidget(m_rotateLabel, 0, 0, 1, 2);
    grid->addWidget(m_flipLabel, 0, 3, 1, 2);
    m_rotateRight = new CButton(kToolButtonStyle, QStringLiteral(":/svg/rotate-right.svg"), this);
    m_rotateLeft = new CButton(kToolButtonStyle, QStringLiteral(":/svg/rotate-left.svg"), this);
    m_flipHorizontally = new CButton(kToolButtonStyle, QStringLiteral(":/svg/flip-horizontally.svg"), this);
    m_flipVertically = new CButton(kToolButtonStyle, QStringLiteral(":/svg/flip-vertically.svg"), this);
    m_flipHorizontally->setCheckable(true);
    m_flipVertically->setCheckable(true);
    grid->addWidget(m_rotateRight, 1, 0);
    grid->addWidget(m_rotateLeft, 1, 1);
    grid->addItem(new QSpacerItem(kGroupGap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 2);
    grid->addWidget(m_flipHorizontally, 1, 3);
    grid->addWidget(m_flipVertically, 1, 4);
    // The last column takes the spare width, which keeps the buttons together at the left.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 5);
    // A rotate button has no state, so its click is what counts. The flip buttons use toggled,
    // which also fires when setValue changes their checked state.
    for (CButton *button : {m_rotateRight, m_rotateLeft})
        connect(button, &CButton::clicked, this, [this, button] { onButton(button); });
    for (CButton *button : {m_flipHorizontally, m_flipVertically})
        connect(button, &CButton::toggled, this, [this, button] { onButton(button); });
    retranslate();
}

RotateFlipEditor::~RotateFlipEditor() = default;

ClipProperties::RotateFlipStruct RotateFlipEditor::value() const
{
    ClipProperties::RotateFlipStruct value;
    value.angle = m_angle;
    value.hFlip = m_hFlip;
    value.vFlip = m_vFlip;
    return value;
}

void RotateFlipEditor::setValue(const ClipProperties::RotateFlipStruct &value)
{
    m_flipHorizontally->setChecked(value.hFlip);
    m_flipVertically->setChecked(value.vFlip);
    // A flip that changed above has already been stored and reported by onButton. If only flips
    // differed, the values are equal by now and no further signal is sent.
    if (value == this->value())
        return;
    // The angle is stored as given; the next button press brings it into 0 to 359.
    m_angle = value.angle;
    m_hFlip = value.hFlip;
    m_vFlip = value.vFlip;
    emit valueChanged();
}

void RotateFlipEditor::retranslate()
{
    m_rotateLabel->setText(QStringLiteral("Поворот"));
    m_flipLabel->setText(QStringLiteral("Отразить"));
    m_rotateLeft->setToolTip(QStringLiteral("Повернуть влево"));
    m_rotateRight->setToolTip(QStringLiteral("Повернуть вправо"));
    m_flipHorizontally->setToolTip(QStringLiteral("Отразить слева направо"));
    m_flipVertically->setToolTip(QStringLiteral("Отразить сверху вниз"));
}

void RotateFlipEditor::onButton(CButton *button)
{
    // A mirrored picture turns the other way on screen.
    const int step = m_hFlip == m_vFlip ? 90 : -90;
    // From 0, a right turn gives 90 with no flip or both flips on. With one flip on it gives -90,
    // which the loop below turns into 270.
    if (button == m_rotateRight)
        m_angle += step;
    else if (button == m_rotateLeft)
        m_angle -= step;
    while (m_angle < 0)
        m_angle += 360;
    while (m_angle > 359)
        m_angle -= 360;
    // The flag is read from the button, not inverted, so it cannot drift from what the button
    // shows.
    if (button == m_flipHorizontally)
        m_hFlip = m_flipHorizontally->isChecked();
    else if (button == m_flipVertically)
        m_vFlip = m_flipVertically->isChecked();
    emit valueChanged();
}
