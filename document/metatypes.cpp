#include "document/metatypes.h"

#include "document/clipproperties.h"
#include "document/croplogic.h"
#include "document/doctype.h"
#include "document/thumbnailparams.h"
#include "document/transitioninfo.h"
#include "document/uienums.h"
#include "foundation/enums.h"
#include "foundation/time.h"
#include "foundation/timepair.h"
#include "foundation/timetriple.h"

#include <QMetaType>
#include <QVector>

#include <mutex>

namespace {

// The streamed form of a QVariant carries the type name; these names are in users' settings files.
template<typename E> void registerStreamedEnum(const char *name)
{
    qRegisterMetaType<E>(name);
    qRegisterMetaTypeStreamOperators<E>(name);
}

void registerOnce()
{
    qRegisterMetaType<Time>("Time");
    qRegisterMetaTypeStreamOperators<Time>("Time");
    QMetaType::registerComparators<Time>();
    QMetaType::registerDebugStreamOperator<Time>();

    qRegisterMetaType<TimePair>("TimePair");
    QMetaType::registerEqualsComparator<TimePair>();
    qRegisterMetaType<TimeTriple>("TimeTriple");
    QMetaType::registerEqualsComparator<TimeTriple>();

    // Without comparators QVariant would compare these byte by byte, and the QString members of
    // TransitionInfo would make equal values unequal.
    qRegisterMetaType<TransitionInfo>("TransitionInfo");
    QMetaType::registerComparators<TransitionInfo>();
    QMetaType::registerDebugStreamOperator<TransitionInfo>();

    qRegisterMetaType<ClipProperties::RotateFlipStruct>("ClipProperties::RotateFlipStruct");
    qRegisterMetaType<ClipProperties::RotateFlipStruct>("RotateFlipStruct");
    QMetaType::registerComparators<ClipProperties::RotateFlipStruct>();
    QMetaType::registerDebugStreamOperator<ClipProperties::RotateFlipStruct>();

    qRegisterMetaType<ClipProperties::PiPGeometryStruct>("ClipProperties::PiPGeometryStruct");
    QMetaType::registerEqualsComparator<ClipProperties::PiPGeometryStruct>();

    registerStreamedEnum<ClipProperties::PositionEnum>("ClipProperties::PositionEnum");
    registerStreamedEnum<Enums::FrameScaleStrategy>("Enums::FrameScaleStrategy");
    registerStreamedEnum<Enums::ClipType>("Enums::ClipType");
    registerStreamedEnum<CropLogic::CropPreset>("CropLogic::CropPreset");
    registerStreamedEnum<UiEnums::AutosaveInterval>("UiEnums::AutosaveInterval");
    registerStreamedEnum<UiEnums::PreviewQuality>("UiEnums::PreviewQuality");
    registerStreamedEnum<UiEnums::DecoderEngine>("UiEnums::DecoderEngine");

    // Carried by the document's signals, also to receivers on other threads.
    qRegisterMetaType<Enums::CommandType>("Enums::CommandType");
    qRegisterMetaType<Enums::CommandState>("Enums::CommandState");
    qRegisterMetaType<Enums::CommandMergeStrategy>("Enums::CommandMergeStrategy");
    qRegisterMetaType<ThumbnailParams>("ThumbnailParams");
    qRegisterMetaType<DocType>("DocType");
    // Voice-over peaks, kept as a clip's run-time property; views iterate them as a sequence.
    qRegisterMetaType<QVector<signed char>>("QVector<signed char>");
    // The library filters announce their clip kinds with it.
    qRegisterMetaType<Enums::ClipTypes>("Enums::ClipTypes");
}

} // namespace

void registerMetaTypes()
{
    static std::once_flag once;
    std::call_once(once, registerOnce);
}
