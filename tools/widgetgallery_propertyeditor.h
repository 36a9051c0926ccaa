// The gallery page of the property editor: a two-column property page with one editor of every kind,
// in the states a user meets them (a dragged brightness, a loud volume, a sped-up scene, a fade, the
// check boxes, a title's text, position, colours and font, the rotate and flip buttons with a flip
// on, fit or crop), then the colour swatch's own looks (a colour, transparent, none, hovered) and every icon the
// editors name. The crop rectangle editor has no clip and shows an empty area. The library list
// stands in as a plain list of the shipped filters. Written as propertyeditor@1x.png and propertyeditor@1.5x.png by
// writeAtRatios under the editor's theme. Included by widgetgallery.cpp only.
#pragma once

#include "document/clipproperties.h"
#include "document/propertyfunctions.h"
#include "foundation/enums.h"
#include "properties/colorbutton.h"
#include "properties/durationeditor.h"
#include "properties/irepositoryviews.h"
#include "properties/propertyeditor.h"
#include "properties/propertypage.h"
#include "storage/effectrepository.h"
#include "uilib/anim/canimationwidget.h"
#include "uilib/popup/ccombobase.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cwidgeticon.h"
#include "widgetgallery_choosers.h"

#include <QApplication>
#include <QBoxLayout>
#include <QImage>
#include <QListView>
#include <QPainter>

namespace gallerypropertyeditor {

// The library page's simple list is not written yet: a plain list view shows the items.
class PlainListViews : public IRepositoryViews
{
public:
    PlainListViews() { IRepositoryViews::setInstance(this); }
    ~PlainListViews() override { IRepositoryViews::setInstance(nullptr); }
    QAbstractItemView *createView(QWidget *parent) override { return new QListView(parent); }
    void retranslate(QAbstractItemView *) override {}
    void applyStyle(QAbstractItemView *) override {}
};

inline PropertyEditor *add(QVBoxLayout *column, PropertyEditor::Type type, const char *property)
{
    auto *editor = new PropertyEditor(type, QLatin1String(property));
    column->addWidget(editor);
    return editor;
}

inline PropertyEditor *addSlider(QVBoxLayout *column, const char *property, int value)
{
    PropertyEditor *editor = add(column, PropertyEditor::Integer, property);
    editor->setSliderRange(clipPropertyRange(QLatin1String(property)));
    editor->setValueSilently(value);
    return editor;
}

inline QImage renderPage(double ratio)
{
    QObject themeOwner;
    ThemeInstaller::install(&themeOwner);
    PlainListViews views;
    EffectRepository effects;
    const QColor background = Cpalette::current() ? Cpalette::current()->color(2) : QColor(0x29, 0x29, 0x29);

    PropertyPage page(2);
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, background);
    page.setPalette(palette);
    QVBoxLayout *left = page.column(0);
    QVBoxLayout *right = page.column(1);

    addSlider(left, "Brightness", 40);
    addSlider(left, "Volume", 150);
    add(left, PropertyEditor::SpeedSlider, "Speed")->setValueSilently(1.1);
    PropertyEditor *fade = add(left, PropertyEditor::Duration, "FadeIn");
    static_cast<DurationEditor *>(fade->editorWidget())->setRange(Time(0), Time::fromMsecs(4000));
    fade->setValueSilently(QVariant::fromValue(Time::fromMsecs(2500)));
    add(left, PropertyEditor::TextSizeSlider, "TextSize")->setValueSilently(1.5);
    add(left, PropertyEditor::TextAnimationSpeedSlider, "TextAnimationSpeed")->setValueSilently(0.75);
    PropertyEditor *combo = add(left, PropertyEditor::Combo, "Quality");
    auto *comboBox = static_cast<CComboBase *>(combo->editorWidget());
    comboBox->addItem(0, QStringLiteral("Низкое"));
    comboBox->addItem(2, QStringLiteral("Высокое"));
    comboBox->setCurrentDataSilently(2);
    add(left, PropertyEditor::Check, "Loop")->setValueSilently(true);
    add(left, PropertyEditor::InvertedCheck, "DetachedAudio")->setValueSilently(false);
    add(left, PropertyEditor::Check, "Reverse")->setValueSilently(false);
    PropertyEditor *list = add(left, PropertyEditor::Repository, "VideoEffects");
    list->setRepository(&effects);
    list->setMinimumHeight(110);
    add(left, PropertyEditor::CropRect, "CropRect");
    left->addStretch();

    ClipProperties::RotateFlipStruct turned;
    turned.angle = 90;
    turned.hFlip = true;
    add(right, PropertyEditor::RotateFlip, "RotateFlip")->setValueSilently(QVariant::fromValue(turned));
    add(right, PropertyEditor::FrameScaleStrategy, "FrameScaleStrategy")
        ->setValueSilently(QVariant::fromValue(Enums::Crop));
    PropertyEditor *text = add(right, PropertyEditor::PlainText, "Html");
    text->setValueSilently(QStringLiteral("Летний отпуск\nна море"));
    text->editorWidget()->setFixedHeight(64);
    add(right, PropertyEditor::Position, "TextPosition")
        ->setValueSilently(QVariant::fromValue(ClipProperties::Position_CenterBottom));
    add(right, PropertyEditor::SmallColorPicker, "BackColor")->setValueSilently(QColor(Qt::transparent));
    add(right, PropertyEditor::LargeColorPicker, "TextColor")->setValueSilently(QColor(0xF2, 0x9E, 0x4C));
    add(right, PropertyEditor::FontFamilyCombo, "FontFamily")->setValueSilently(QStringLiteral("DejaVu Sans"));
    addSlider(right, "Muted", 0);
    right->addStretch();

    // The swatch's looks side by side.
    auto *swatches = new QWidget;
    auto *row = new QHBoxLayout(swatches);
    row->setContentsMargins(0, 0, 0, 0);
    QVector<ColorButton *> looks;
    for (const QColor &color : {QColor(0x30, 0x90, 0xE0), QColor(Qt::transparent), QColor(), QColor(Qt::black)}) {
        auto *swatch = new ColorButton(color, QSize(32, 32));
        looks.append(swatch);
        row->addWidget(swatch);
    }
    row->addStretch();
    right->insertWidget(right->count() - 1, swatches);

    // Every icon the editors name, tinted as the sliders tint them.
    auto *iconRow = new QWidget;
    auto *icons = new QHBoxLayout(iconRow);
    icons->setContentsMargins(0, 0, 0, 0);
    for (const char *property : {"Brightness", "Contrast", "Saturation", "Opacity", "Hue", "Speed", "Volume",
                                 "TextAnimationSpeed", "TextSize", "FreeRotate"}) {
        auto *icon = new CWidgetIcon(iconRow);
        icon->setIconByName(PropertyEditor::iconFor(QLatin1String(property)));
        icon->setColor(Cpalette::current()->textColor());
        icons->addWidget(icon);
    }
    icons->addStretch();
    right->insertWidget(right->count() - 1, iconRow);

    page.resize(860, 880);
    page.show();
    QApplication::processEvents();
    // The last swatch as the pointer rests on it.
    looks.last()->stateAnimation()->setHoveredProgress(1.0);
    QApplication::processEvents();
    QImage image = gallerychoosers::grab(page, ratio);
    page.hide();
    return image;
}

} // namespace gallerypropertyeditor
