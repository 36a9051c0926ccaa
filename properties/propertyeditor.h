#pragma once

#include "document/clippropertyrange.h"

#include <QVariant>
#include <QWidget>

class BaseMediaRepository;
class BurstTimer;
class CWidgetIcon;
class CWidgetText;
class PropertyValueLabel;

// One labelled editor of one clip property. The kind chooses the inner widget (slider, step slider,
// duration slider, check box, colour swatch, position grid, ...) with its caption, icon and value
// text; every kind offers the same face: the value as a QVariant, a default for Reset, and one change
// signal. Within one interaction (a drag, or a burst of wheel or arrow-key steps that ends a second
// after the last step) the first change is reported with insideChanging false and every later one
// with true, so the owner can fold the whole interaction into one undo step. GUI thread only.
class PropertyEditor : public QWidget
{
    Q_OBJECT

public:
    enum Type {
        Integer = 0,
        SpeedSlider = 1,
        Duration = 2,
        Combo = 3,
        Check = 4,
        InvertedCheck = 5,
        Repository = 6,
        CropRect = 7,
        RotateFlip = 8,
        FrameScaleStrategy = 9,
        PlainText = 10,
        Position = 11,
        TextSizeSlider = 12,
        TextAnimationSpeedSlider = 13,
        SmallColorPicker = 14,
        LargeColorPicker = 15,
        FontFamilyCombo = 16
    };
    Q_ENUM(Type)

    PropertyEditor(Type type, const QString &property, QWidget *parent = nullptr);
    ~PropertyEditor() override;

    Type type() const;
    QString propertyName() const;
    QWidget *editorWidget() const;
    CWidgetText *captionLabel() const;
    CWidgetIcon *iconWidget() const;
    PropertyValueLabel *valueLabel() const;

    // Invalid when the kind has no inner widget.
    QVariant value() const;
    // Not silent: a change of the shown value is reported as a user's change is (the check boxes one
    // event-loop turn later).
    void setValue(const QVariant &value);
    void setValueSilently(const QVariant &value);

    QVariant defaultValue() const;
    void setDefaultValue(const QVariant &value);

    // Integer sliders only: range and steps, and the default shown and kept as the default value.
    void setSliderRange(const ClipPropertyRange &range);
    // List kind only: the list of the repository's items.
    void setRepository(BaseMediaRepository *repository);

    void setIconVisible(bool visible);
    void setCaptionVisible(bool visible);
    void setValueLabelAlignment(Qt::Alignment alignment);

    // Takes the timer that ends wheel and key bursts over (a test's own clock).
    void setBurstTimer(BurstTimer *timer);

    void retranslate();
    void applyStyle();

    static QString captionFor(const QString &property);
    static QString iconFor(const QString &property);

signals:
    void valueChanged(QString property, bool insideChanging);

private:
    class Private;
    Private *d;
};
