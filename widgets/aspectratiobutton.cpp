/*
 * Fills a combo from one fixed table of ratios and uses the ratio itself as each item's data, so
 * selecting, renaming and reporting all go by that double. Items start without text and get their
 * labels from retranslate.
 */
#include "widgets/aspectratiobutton.h"

namespace {

constexpr int DefaultItemStyleType = 19;

struct RatioItem
{
    double ratio;
    const char *text;
};

const RatioItem Ratios[] = {
    {16.0 / 9.0, "16:9 (Горизонтальное)"},
    {4.0 / 3.0, "4:3 (Горизонтальное)"},
    {9.0 / 16.0, "9:16 (Вертикальное)"},
    {3.0 / 4.0, "3:4 (Вертикальное)"},
    {1.0, "1:1 (квадрат)"},
};

} // namespace

AspectRatioButton::AspectRatioButton(int styleType, int itemStyleType, QSizePolicy::Policy horizontalPolicy,
                                     int displayMode)
    : CComboBase(styleType, horizontalPolicy, displayMode, nullptr)
{
    setIconByName(":/svg/aspect-ratio.svg");
    if (itemStyleType != DefaultItemStyleType)
        setItemStyleType(itemStyleType);
    for (const RatioItem &item : Ratios)
        addItem(item.ratio, QString());
    // The first row, 16:9, is current from the start, chosen before the click handler is
    // connected.
    setCurrentDataSilently(Ratios[0].ratio);
    connect(this, &CComboBase::itemClicked, this,
            [this](const QVariant &data) { emit aspectRatioClicked(data.toDouble()); });
}

AspectRatioButton::~AspectRatioButton() = default;

void AspectRatioButton::setCurrentRatio(double ratio)
{
    setCurrentDataSilently(ratio);
}

void AspectRatioButton::retranslate()
{
    // The table keeps its texts as char literals, so their Cyrillic letters have to be decoded as
    // UTF-8.
    for (const RatioItem &item : Ratios)
        setItemText(item.ratio, QString::fromUtf8(item.text));
}
