/*
 * Builds the inner widget a property type calls for, lays it out with its caption, icon and value
 * text, and turns that widget's change signals into one valueChanged signal. The constructor
 * builds the widget once; afterwards value(), setValue() and retranslate() switch on the same type
 * and cast the stored pointer back to the class build() created. A change travels from the inner
 * widget's signal through report() to valueChanged. Two shared flags, opened by a press or a wheel
 * or key step and cleared by the release or a timeout, tell report() whether a change is the first
 * of its interaction.
 */
#include "properties/propertyeditor.h"

#include "document/clipproperties.h"
#include "document/propertyfunctions.h"
#include "foundation/enums.h"
#include "foundation/propertykeys.h"
#include "library/medialibrarymodel.h"
#include "properties/bursttimer.h"
#include "properties/colorbutton.h"
#include "properties/cropeditor.h"
#include "properties/durationeditor.h"
#include "properties/framescalestrategyeditor.h"
#include "properties/irepositoryviews.h"
#include "properties/positioneditor.h"
#include "properties/propertyvaluelabel.h"
#include "properties/rotateflipeditor.h"
#include "properties/texteditor.h"
#include "uilib/popup/ccombobase.h"
#include "uilib/slider/cslider.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgeticon.h"
#include "uilib/widgets/cwidgettext.h"
#include "widgets/fontscombo.h"
#include "widgets/listminimumrows.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QGridLayout>
#include <QHash>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace {

// Quiet time in milliseconds after the last wheel or key step before the burst counts as finished.
constexpr int kBurstMs = 1000;
constexpr int kSliderStyle = 37;
constexpr int kCheckStyle = 15;
constexpr int kCaptionStyle = 1022;
constexpr int kFontsComboStyle = 18;
constexpr int kComboDisplayMode = 2;
// Equal to Qt::UserRole, the first role free for application data. value() reads the selected
// item's identifier under it, so the list's model has to serve the uuid there.
constexpr int kUuidRole = 256;

// Asks the current palette for a metric. Without a palette the fallback applies, so an editor can
// be built before any style is set.
int metricOr(int id, int fallback)
{
    Cpalette *palette = Cpalette::current();
    return palette ? palette->metric(id) : fallback;
}

QSize sizeOr(int id, const QSize &fallback)
{
    Cpalette *palette = Cpalette::current();
    return palette ? palette->defaultSize(id) : fallback;
}

// "x0.25", "x1", "x1.5", "x10".
QString stepText(double step)
{
    // The 'g' format drops trailing zeros and keeps at most six significant digits, so 1.50 reads
    // "x1.5" and 0.33333333 reads "x0.333333".
    return QStringLiteral("x%1").arg(QString::number(step, 'g', 6));
}

// These are the keys QAbstractSlider itself answers by moving. Any other key must not open an
// interaction, since no value change would follow it.
bool isBurstKey(int key)
{
    switch (key) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

} // namespace

// Holds the editor's state and receives the inner widget's signals. It is a QObject child of the
// editor, so Qt deletes it with the widget, and it serves as the context of the lambda
// connections, which end when it goes.
class PropertyEditor::Private : public QObject
{
public:
    Private(PropertyEditor *editor, Type kind, const QString &name)
        : QObject(editor)
        , q(editor)
        , property(name)
        , type(kind)
        , interactionTimer(new BurstTimer(kBurstMs, this))
    {
        connectTimer();
    }

    // Kept apart from the constructor because setBurstTimer() has to make the same connection
    // again for a replacement timer.
    void connectTimer()
    {
        connect(interactionTimer, &BurstTimer::timeout, this, [this] { endInteraction(); });
    }

    // Opens an interaction. Clearing merging makes the next report the first one, which the owner
    // takes as the start of a new undo step.
    void beginInteraction()
    {
        interacting = true;
        merging = false;
    }

    // Closes an interaction, whether a release or the timer ended it. Stopping the timer keeps a
    // leftover timeout from closing a later interaction early.
    void endInteraction()
    {
        interacting = false;
        merging = false;
        interactionTimer->stop();
    }

    void report()
    {
        // The signal goes out with the old flag and the flag is raised afterwards, so a drag over
        // 10, 11 and 12 reports false, true, true. Outside an interaction merging stays false and
        // each change stands alone.
        emit q->valueChanged(property, merging);
        if (interacting)
            merging = true;
    }

    // Watches the sliders it is installed on for wheel and key steps, which have no press or
    // release to mark their start and end. A filter runs before the slider handles the event, so
    // the interaction is already open when the value changes.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool burstStep = event->type() == QEvent::Wheel || (event->type() == QEvent::KeyPress &&
                                                                  isBurstKey(static_cast<QKeyEvent *>(event)->key()));
        if (burstStep && qobject_cast<QAbstractSlider *>(watched)) {
            // Only the first step of a burst opens the interaction. Doing it on later steps would
            // clear merging and split the burst into several undo steps.
            if (!interactionTimer->isActive())
                beginInteraction();
            // Each step starts the timer again, so the burst ends one full interval after the last
            // step and not after the first.
            interactionTimer->start();
        }
        // The event is only observed. Returning true would keep it from the slider, and the value
        // would not move.
        return false;
    }

    // The slider's position is an index into this list, not the value itself. Clip speed has a
    // list of its own; text size and text animation speed share the other.
    const QVector<double> &steps() const { return type == SpeedSlider ? clipSpeedSteps() : animationSpeedSteps(); }

    double stepAt(int index) const
    {
        const QVector<double> &list = steps();
        // An index outside the list gives 1.0, the neutral step, so callers need no range check of
        // their own.
        return index >= 0 && index < list.size() ? list.at(index) : 1.0;
    }

    void showStep(int index)
    {
        // Turns the index into its factor before showing it, so the user sees "x1.5" and not a
        // position in the list.
        if (valueLabel)
            valueLabel->setText(stepText(stepAt(index)));
    }

    // Places a step slider at the position for a factor. The slider can rest only on listed steps,
    // so value() may afterwards return a different factor from the one given here.
    void setStepValue(CSlider *slider, double value)
    {
        const QVector<double> &list = steps();
        const int exact = list.indexOf(value);
        if (exact >= 0) {
            slider->setValue(exact);
            return;
        }
        // Between two steps the value rounds up; past the last one the slider stops at the last.
        int index = list.size();
        // Finds the first step above the value, which relies on the list being in ascending order.
        // With steps 1, 1.5 and 2, a value of 1.2 gives index 1 and shows x1.5; a value of 3 finds
        // none, and index 3 is cut by the slider's range to 2.
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i) > value) {
                index = i;
                break;
            }
        }
        slider->setValue(index);
        // The rounded index may be the one already set, and then QAbstractSlider sends no
        // valueChanged to refresh the text. The slider is read back because it may have clamped
        // the index.
        showStep(slider->value());
    }

    CWidgetText *makeCaption()
    {
        auto *label = new CWidgetText(kCaptionStyle, q);
        // A fixed vertical policy keeps the caption at its hinted height, so spare height in the
        // layout goes to the editor below it.
        label->setSizePolicy(label->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        caption = label;
        return label;
    }

    void build(QGridLayout *grid);
    void buildSlider(QGridLayout *grid, bool centred);
    void buildColorPicker(QGridLayout *grid, bool large);

    PropertyEditor *q = nullptr;
    QString property;
    Type type = Integer;
    QVariant defaultValue;
    // True between the start and the end of a drag or burst.
    bool interacting = false;
    // True once the current interaction has made its first report; this is the insideChanging
    // value the next report sends.
    bool merging = false;
    BurstTimer *interactionTimer = nullptr;
    CWidgetText *caption = nullptr;
    CWidgetIcon *icon = nullptr;
    // The inner widget, whose real class follows from type. It stays null for a list when no
    // repository views exist, so code that uses it for that kind has to check it first.
    QWidget *editor = nullptr;
    PropertyValueLabel *valueLabel = nullptr;
};

// Lays out the row shared by the slider kinds: caption across the top, then icon, slider and value
// text. The caller must have set editor already, and may use icon and valueLabel only after this
// returns.
void PropertyEditor::Private::buildSlider(QGridLayout *grid, bool centred)
{
    const Qt::Alignment alignment = centred ? Qt::AlignVCenter : Qt::Alignment();
    grid->addWidget(makeCaption(), 0, 0, 1, 3);
    icon = new CWidgetIcon(q);
    valueLabel = new PropertyValueLabel(q);
    grid->addWidget(icon, 1, 0, alignment);
    grid->addWidget(editor, 1, 1, alignment);
    grid->addWidget(valueLabel, 1, 2, alignment);
    // Only the slider's column stretches, so the icon and the value text keep their own widths as
    // the panel grows.
    grid->setColumnStretch(1, 1);
}

// The small form puts the swatch beside its caption, the large one puts it underneath. Both take
// their size from the palette when there is one.
void PropertyEditor::Private::buildColorPicker(QGridLayout *grid, bool large)
{
    auto *button = new ColorButton(QColor(), large ? sizeOr(1009, QSize(32, 32)) : sizeOr(1008, QSize(20, 20)), q);
    editor = button;
    grid->addWidget(makeCaption(), 0, 0);
    if (large)
        // Aligned, so the fixed swatch does not narrow the editor to its own width.
        grid->addWidget(button, 1, 0, Qt::AlignLeft);
    else
        grid->addWidget(button, 0, 1);
    connect(button, &ColorButton::colorChanged, this, [this] { report(); });
    connect(button, &CButton::clicked, this, [this, button] {
        const QColor chosen = QColorDialog::getColor(button->color(), q->window(), QString());
        // A cancelled dialog returns an invalid colour, which must not replace the current one.
        // Picking the same colour again is dropped too, so it makes no undo step.
        if (chosen.isValid() && chosen != button->color())
            button->setColor(chosen);
    });
}

// Creates the inner widget for the type and routes its change signal to report(). Runs once, from
// the constructor; the class chosen in each case must match the casts in value(), setValue() and
// retranslate().
void PropertyEditor::Private::build(QGridLayout *grid)
{
    switch (type) {
    case Integer: {
        auto *slider = new CSlider(kSliderStyle, Qt::Horizontal, q);
        slider->setTracking(true);
        editor = slider;
        buildSlider(grid, true);
        // The text is brought up to date before the report, so whoever handles valueChanged finds
        // the label already showing the new number.
        connect(slider, &QAbstractSlider::valueChanged, this, [this](int value) {
            valueLabel->setValue(value);
            report();
        });
        connect(slider, &QAbstractSlider::sliderPressed, this, [this] { beginInteraction(); });
        connect(slider, &QAbstractSlider::sliderReleased, this, [this] { endInteraction(); });
        slider->installEventFilter(this);
        break;
    }
    case SpeedSlider:
    case TextSizeSlider:
    case TextAnimationSpeedSlider: {
        auto *slider = new CSlider(kSliderStyle, Qt::Horizontal, q);
        // Without tracking, a drag of the clip speed slider changes the value only on release,
        // giving one report for the whole drag. The other step sliders report each step as it is
        // passed.
        slider->setTracking(type != SpeedSlider);
        slider->setRange(0, steps().size() - 1);
        slider->setSingleStep(1);
        slider->setPageStep(1);
        // Starts at the step for x1, matching the default value set next. The change signals are
        // connected further down, so building the editor reports nothing.
        slider->setValueSilently(steps().indexOf(1.0));
        defaultValue = 1.0;
        editor = slider;
        buildSlider(grid, false);
        showStep(slider->value());
        // While an untracked slider is dragged only sliderMoved fires, so this connection keeps
        // the text in step with the handle before the value changes.
        connect(slider, &QAbstractSlider::sliderMoved, this, [this](int index) { showStep(index); });
        connect(slider, &QAbstractSlider::valueChanged, this, [this](int index) {
            showStep(index);
            report();
        });
        break;
    }
    case Duration: {
        auto *slider = new DurationEditor(q);
        // The value waits for the release, while the timeSliderMoved connection below keeps the
        // time text current during the drag.
        slider->setTracking(false);
        editor = slider;
        buildSlider(grid, false);
        valueLabel->setTime(Time(0));
        connect(slider, &DurationEditor::durationChanged, this, [this] { report(); });
        connect(slider, &TimeSlider::timeValueChanged, this, [this](Time time) { valueLabel->setTime(time); });
        connect(slider, &TimeSlider::timeSliderMoved, this, [this](Time time) { valueLabel->setTime(time); });
        connect(slider, &QAbstractSlider::sliderPressed, this, [this] { beginInteraction(); });
        connect(slider, &QAbstractSlider::sliderReleased, this, [this] { endInteraction(); });
        slider->installEventFilter(this);
        break;
    }
    case Combo: {
        auto *combo = new CComboBase(QSizePolicy::Expanding, kComboDisplayMode, q);
        editor = combo;
        grid->addWidget(makeCaption(), 0, 0);
        grid->addWidget(combo, 1, 0);
        connect(combo, &CComboBase::currentDataChanged, this, [this] { report(); });
        break;
    }
    case Check:
    case InvertedCheck: {
        // A check box gets no separate caption; the button carries the property's text, which
        // retranslate() sets.
        auto *check = new CButton(kCheckStyle, q);
        check->setCheckable(true);
        editor = check;
        grid->addWidget(check, 0, 0);
        connect(check, &CButton::toggled, this, [this] { report(); });
        break;
    }
    case Repository:
        // Without an instance the editor is left with no inner widget: value() then returns an
        // invalid variant and setValue() does nothing.
        if (IRepositoryViews *views = IRepositoryViews::instance()) {
            QAbstractItemView *view = views->createView(q);
            // The Ignored vertical policy stops the view's size hint from driving the page's
            // height; the list takes the room that is left, down to the minimum set next.
            view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
            // Two whole rows to choose from: a lower page scrolls instead.
            new ListMinimumRows(view, 2);
            editor = view;
            grid->addWidget(view, 0, 0);
        }
        break;
    case CropRect: {
        auto *crop = new CropEditor(q);
        editor = crop;
        grid->addWidget(crop, 0, 0);
        connect(crop, &CropEditor::cropRectChanged, this, [this] { report(); });
        // The crop editor announces the start and end of a change itself, so it needs neither the
        // slider signals nor the burst timer.
        connect(crop, &CropEditor::changeStarted, this, [this] { beginInteraction(); });
        connect(crop, &CropEditor::changeFinished, this, [this] { endInteraction(); });
        break;
    }
    case RotateFlip: {
        auto *rotateFlip = new RotateFlipEditor(q);
        editor = rotateFlip;
        grid->addWidget(rotateFlip, 0, 0);
        connect(rotateFlip, &RotateFlipEditor::valueChanged, this, [this] { report(); });
        break;
    }
    case FrameScaleStrategy: {
        auto *strategy = new FrameScaleStrategyEditor(q);
        editor = strategy;
        grid->addWidget(makeCaption(), 0, 0);
        grid->addWidget(strategy, 1, 0);
        connect(strategy, &FrameScaleStrategyEditor::valueChanged, this, [this] { report(); });
        break;
    }
    case PlainText: {
        auto *text = new TextEditor(q);
        editor = text;
        grid->addWidget(makeCaption(), 0, 0);
        grid->addWidget(text, 1, 0, 1, 3);
        connect(text, &TextEditor::valueChanged, this, [this] { report(); });
        break;
    }
    case Position: {
        auto *position = new PositionEditor(q);
        editor = position;
        grid->addWidget(makeCaption(), 0, 0);
        grid->addWidget(position, 1, 0, Qt::AlignLeft | Qt::AlignTop);
        connect(position, &PositionEditor::positionChanged, this, [this] { report(); });
        break;
    }
    case SmallColorPicker:
        buildColorPicker(grid, false);
        break;
    case LargeColorPicker:
        buildColorPicker(grid, true);
        break;
    case FontFamilyCombo: {
        auto *fonts = new FontsCombo(kFontsComboStyle, q);
        editor = fonts;
        grid->addWidget(makeCaption(), 0, 0);
        grid->addWidget(fonts, 1, 0);
        connect(fonts, &FontsCombo::familyChanged, this, [this] { report(); });
        break;
    }
    }
}

// The inner widget must exist before the icon and label are adjusted, and before retranslate(),
// which casts it without a null check for most kinds. Kinds that made no icon or value text skip
// those parts.
PropertyEditor::PropertyEditor(Type type, const QString &property, QWidget *parent)
    : QWidget(parent)
    , d(new Private(this, type, property))
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(metricOr(1040, 8));
    grid->setVerticalSpacing(metricOr(1041, 8));
    d->build(grid);
    if (d->icon) {
        d->icon->setIconByName(iconFor(property));
        d->icon->setContentsMargins(metricOr(1042, 7), 1, 0, 0);
        if (Cpalette *palette = Cpalette::current())
            d->icon->setColor(palette->textColor());
    }
    if (d->valueLabel) {
        d->valueLabel->setContentsMargins(0, -1, 0, 0);
        // These two properties are shown as percentages. The suffix belongs to the label only;
        // value() still returns the bare number.
        if (property == PropertyKeys::Volume || property == PropertyKeys::Opacity)
            d->valueLabel->setSuffix(QStringLiteral("%"));
    }
    retranslate();
}

PropertyEditor::~PropertyEditor() = default;

PropertyEditor::Type PropertyEditor::type() const
{
    return d->type;
}

QString PropertyEditor::propertyName() const
{
    return d->property;
}

QWidget *PropertyEditor::editorWidget() const
{
    return d->editor;
}

CWidgetText *PropertyEditor::captionLabel() const
{
    return d->caption;
}

CWidgetIcon *PropertyEditor::iconWidget() const
{
    return d->icon;
}

PropertyValueLabel *PropertyEditor::valueLabel() const
{
    return d->valueLabel;
}

// Reads the value straight from the inner widget, with no copy kept here. The static casts are
// valid only because type and editor are set together and the type never changes afterwards.
QVariant PropertyEditor::value() const
{
    if (!d->editor)
        return QVariant();
    switch (d->type) {
    case Integer:
        return static_cast<CSlider *>(d->editor)->value();
    case SpeedSlider:
    case TextSizeSlider:
    case TextAnimationSpeedSlider:
        // Returns the factor, not the slider position, so stored values do not depend on how the
        // step list is arranged.
        return d->stepAt(static_cast<CSlider *>(d->editor)->value());
    case Duration:
        return QVariant::fromValue(static_cast<DurationEditor *>(d->editor)->value());
    case Combo:
        return static_cast<CComboBase *>(d->editor)->currentData();
    case Check:
        return static_cast<CButton *>(d->editor)->isChecked();
    case InvertedCheck:
        // The property is the opposite of what the box shows: a ticked box reads as false.
        // setValue() negates in the same way, so a value survives the round trip.
        return !static_cast<CButton *>(d->editor)->isChecked();
    case Repository: {
        auto *view = static_cast<QAbstractItemView *>(d->editor);
        // With nothing selected the index is invalid and its data is empty, so the result is an
        // empty string.
        return view->currentIndex().data(kUuidRole).toString();
    }
    case CropRect:
        return static_cast<CropEditor *>(d->editor)->cropRect();
    case RotateFlip:
        return QVariant::fromValue(static_cast<RotateFlipEditor *>(d->editor)->value());
    case FrameScaleStrategy:
        return QVariant::fromValue(static_cast<FrameScaleStrategyEditor *>(d->editor)->value());
    case PlainText:
        return static_cast<TextEditor *>(d->editor)->toPlainText();
    case Position:
        return QVariant::fromValue(static_cast<PositionEditor *>(d->editor)->value());
    case SmallColorPicker:
    case LargeColorPicker:
        return static_cast<ColorButton *>(d->editor)->color();
    case FontFamilyCombo:
        return static_cast<FontsCombo *>(d->editor)->family();
    }
    return QVariant();
}

// Converts the variant to what the inner widget takes. Several kinds replace an unsuitable value
// with a neutral one instead of refusing it, such as zero time for a variant that holds no Time.
void PropertyEditor::setValue(const QVariant &value)
{
    if (!d->editor)
        return;
    switch (d->type) {
    case Integer:
        static_cast<CSlider *>(d->editor)->setValue(value.toInt());
        break;
    case SpeedSlider:
    case TextSizeSlider:
    case TextAnimationSpeedSlider:
        d->setStepValue(static_cast<CSlider *>(d->editor), value.toDouble());
        break;
    case Duration:
        static_cast<DurationEditor *>(d->editor)->setValue(value.canConvert<Time>() ? value.value<Time>() : Time(0));
        break;
    case Combo:
        static_cast<CComboBase *>(d->editor)->setCurrentData(value, QString());
        break;
    case Check:
        static_cast<CButton *>(d->editor)->setCheckedNotify(value.toBool());
        break;
    case InvertedCheck:
        static_cast<CButton *>(d->editor)->setCheckedNotify(!value.toBool());
        break;
    case Repository: {
        auto *view = static_cast<QAbstractItemView *>(d->editor);
        // Before setRepository() the view has no such model, the cast gives null and the selection
        // stays as it is.
        if (auto *model = qobject_cast<MediaLibraryModel *>(view->model()))
            view->setCurrentIndex(model->indexByUuid(value.toString()));
        break;
    }
    case CropRect:
        // A value that is no rectangle reads as an empty one: the whole picture.
        static_cast<CropEditor *>(d->editor)->setCropRect(value.toRectF());
        break;
    case RotateFlip:
        static_cast<RotateFlipEditor *>(d->editor)->setValue(value.canConvert<ClipProperties::RotateFlipStruct>()
                                                                 ? value.value<ClipProperties::RotateFlipStruct>()
                                                                 : ClipProperties::RotateFlipStruct());
        break;
    case FrameScaleStrategy: {
        bool ok = false;
        const int strategy = value.toInt(&ok);
        // Only a number equal to Crop selects Crop. Anything else, including a value that is no
        // number, falls back to Fit.
        static_cast<FrameScaleStrategyEditor *>(d->editor)->setValue(ok && strategy == Enums::Crop ? Enums::Crop
                                                                                                   : Enums::Fit);
        break;
    }
    case PlainText:
        static_cast<TextEditor *>(d->editor)->setText(value.toString());
        break;
    case Position: {
        bool ok = false;
        const int position = value.toInt(&ok);
        // Both bounds are exclusive, since they mark the ends of the enum and are not places to
        // choose. A value outside them, or one that is no number, becomes Position_Unknown, so the
        // cast never makes an enum value from a stray number.
        const bool known =
            ok && position > ClipProperties::Position_Unknown && position < ClipProperties::Position_MaxNumber;
        static_cast<PositionEditor *>(d->editor)->setValue(known ? ClipProperties::PositionEnum(position)
                                                                 : ClipProperties::Position_Unknown);
        break;
    }
    case SmallColorPicker:
    case LargeColorPicker:
        static_cast<ColorButton *>(d->editor)->setColor(value.value<QColor>());
        break;
    case FontFamilyCombo:
        static_cast<FontsCombo *>(d->editor)->setFamily(value.toString());
        break;
    }
}

void PropertyEditor::setValueSilently(const QVariant &value)
{
    // A check box set by setValue reports on the next turn, when no blocker holds any more: set it
    // silently instead.
    if (d->editor && (d->type == Check || d->type == InvertedCheck)) {
        static_cast<CButton *>(d->editor)->setChecked(d->type == Check ? value.toBool() : !value.toBool());
        return;
    }
    // Blocks only this editor's own signals. The inner widget's signals still reach the private
    // object, so the value text follows the new value while valueChanged stays unheard.
    const QSignalBlocker blocker(this);
    setValue(value);
}

QVariant PropertyEditor::defaultValue() const
{
    return d->defaultValue;
}

void PropertyEditor::setDefaultValue(const QVariant &value)
{
    d->defaultValue = value;
}

// Sets up an Integer slider for its property. Step sliders pass the cast as well, but their range
// must stay the indices of their step list, so this must not be called on them.
void PropertyEditor::setSliderRange(const ClipPropertyRange &range)
{
    auto *slider = qobject_cast<CSlider *>(d->editor);
    if (!slider)
        return;
    // Setting a range can clamp the current value, which QAbstractSlider announces as a change.
    // The blocker keeps that from being reported as an edit.
    const QSignalBlocker blocker(this);
    slider->setRange(range.minimum, range.maximum);
    slider->setSingleStep(range.singleStep);
    slider->setPageStep(range.pageStep);
    slider->setValueSilently(range.defaultValue);
    d->defaultValue = range.defaultValue;
    // The default was set silently, so the text is updated here by hand.
    if (d->valueLabel)
        d->valueLabel->setValue(range.defaultValue);
}

// Fills the list from a repository through a model owned by this editor. For any other kind, or a
// list without a view, it does nothing.
void PropertyEditor::setRepository(BaseMediaRepository *repository)
{
    auto *view = d->type == Repository ? qobject_cast<QAbstractItemView *>(d->editor) : nullptr;
    if (!view)
        return;
    const QSignalBlocker blocker(this);
    auto *model = new MediaLibraryModel(this);
    model->setRepository(repository);
    view->setModel(model);
    // Has to come after setModel(), which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, d, [this] { d->report(); });
}

void PropertyEditor::setIconVisible(bool visible)
{
    if (d->icon)
        d->icon->setVisible(visible);
}

void PropertyEditor::setCaptionVisible(bool visible)
{
    if (d->caption)
        d->caption->setVisible(visible);
}

void PropertyEditor::setValueLabelAlignment(Qt::Alignment alignment)
{
    if (d->valueLabel)
        d->valueLabel->setAlignment(alignment);
}

// Replaces the timer that closes bursts and takes ownership of the new one. Null and the timer
// already in use are ignored; the second check matters because the old timer is deleted below.
void PropertyEditor::setBurstTimer(BurstTimer *timer)
{
    if (!timer || timer == d->interactionTimer)
        return;
    // Stopped first, because deleteLater() leaves the old timer alive until the event loop runs
    // again and it could still fire until then.
    d->interactionTimer->stop();
    d->interactionTimer->deleteLater();
    timer->setParent(d);
    d->interactionTimer = timer;
    d->connectTimer();
}

// Sets all texts again from the property's name. The constructor calls it for the first texts, so
// the same path serves a later change of language.
void PropertyEditor::retranslate()
{
    const QString text = captionFor(d->property);
    if (d->caption)
        d->caption->setText(text);
    switch (d->type) {
    case Check:
    case InvertedCheck:
        static_cast<CButton *>(d->editor)->setText(text);
        break;
    case Repository:
        // The only kind whose inner widget may be missing, so both the views and the editor are
        // checked before the cast.
        if (IRepositoryViews *views = IRepositoryViews::instance(); views && d->editor)
            views->retranslate(static_cast<QAbstractItemView *>(d->editor));
        break;
    case CropRect:
        static_cast<CropEditor *>(d->editor)->retranslate();
        break;
    case RotateFlip:
        static_cast<RotateFlipEditor *>(d->editor)->retranslate();
        break;
    case FrameScaleStrategy:
        static_cast<FrameScaleStrategyEditor *>(d->editor)->retranslate();
        break;
    case SmallColorPicker:
    case LargeColorPicker:
        static_cast<ColorButton *>(d->editor)->retranslate();
        break;
    default:
        break;
    }
}

// Only the list kind needs work here; for every other kind the call has no effect.
void PropertyEditor::applyStyle()
{
    if (d->type != Repository || !d->editor)
        return;
    if (IRepositoryViews *views = IRepositoryViews::instance())
        views->applyStyle(static_cast<QAbstractItemView *>(d->editor));
}

// Looks the caption up in a table built on the first call. Names must match exactly, including
// case. An unlisted name is shown with a visible marker, so "Zoom" gives "Zoom < Translate this!".
QString PropertyEditor::captionFor(const QString &property)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("Brightness"), QStringLiteral("Яркость")},
        {QStringLiteral("Contrast"), QStringLiteral("Контрастность")},
        {QStringLiteral("Saturation"), QStringLiteral("Насыщенность")},
        {QStringLiteral("Opacity"), QStringLiteral("Прозрачность")},
        {QStringLiteral("Hue"), QStringLiteral("Цветовой тон")},
        {QStringLiteral("Speed"), QStringLiteral("Скорость воспроизведения")},
        {QStringLiteral("Volume"), QStringLiteral("Громкость")},
        {QStringLiteral("FadeIn"), QStringLiteral("Плавное появление")},
        {QStringLiteral("FadeOut"), QStringLiteral("Плавное затухание")},
        {QStringLiteral("Loop"), QStringLiteral("Зациклить звук")},
        {QStringLiteral("SmartAudioFade"), QStringLiteral("Подстроить добавленное аудио под исходный звук")},
        {QStringLiteral("DetachedAudio"), QStringLiteral("Оставить оригинальный звук")},
        {QStringLiteral("BlurBackground"), QStringLiteral("Размытый фон")},
        {QStringLiteral("TextAnimationSpeed"), QStringLiteral("Скорость воспроизведения")},
        {QStringLiteral("FrameScaleStrategy"), QStringLiteral("Размер")},
        {QStringLiteral("Html"), QStringLiteral("Текст")},
        {QStringLiteral("TextPosition"), QStringLiteral("Положение")},
        {QStringLiteral("TextSize"), QStringLiteral("Размер")},
        {QStringLiteral("TextColor"), QStringLiteral("Цвет текста")},
        {QStringLiteral("BackColor"), QStringLiteral("Цвет фона")},
        {QStringLiteral("FontFamily"), QStringLiteral("Шрифт")},
        {QStringLiteral("Reverse"), QStringLiteral("Обратное воспроизведение")},
        {QStringLiteral("Autolevels"), QStringLiteral("Автокоррекция цвета")},
        {QStringLiteral("FreeRotate"), QStringLiteral("Наклон")},
    };
    const auto found = captions.constFind(property);
    return found != captions.constEnd() ? *found : property + QStringLiteral(" < Translate this!");
}

// Gives the resource path of a property's icon, or an empty string for a name not in the table.
// Both fades share the volume icon.
QString PropertyEditor::iconFor(const QString &property)
{
    static const QHash<QString, QString> icons = {
        {QStringLiteral("Brightness"), QStringLiteral(":/svg/prop-brightness.svg")},
        {QStringLiteral("Contrast"), QStringLiteral(":/svg/prop-contrast.svg")},
        {QStringLiteral("Saturation"), QStringLiteral(":/svg/prop-saturation.svg")},
        {QStringLiteral("Opacity"), QStringLiteral(":/svg/prop-opacity.svg")},
        {QStringLiteral("Hue"), QStringLiteral(":/svg/prop-hue.svg")},
        {QStringLiteral("Speed"), QStringLiteral(":/svg/prop-speed.svg")},
        {QStringLiteral("Volume"), QStringLiteral(":/svg/prop-volume.svg")},
        {QStringLiteral("FadeIn"), QStringLiteral(":/svg/prop-volume.svg")},
        {QStringLiteral("FadeOut"), QStringLiteral(":/svg/prop-volume.svg")},
        {QStringLiteral("TextAnimationSpeed"), QStringLiteral(":/svg/prop-textanimation-speed.svg")},
        {QStringLiteral("TextSize"), QStringLiteral(":/svg/prop-textsize.svg")},
        {QStringLiteral("FreeRotate"), QStringLiteral(":/svg/prop-freerotate.svg")},
    };
    return icons.value(property);
}
