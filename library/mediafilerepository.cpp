/*
 * Supplies the fixed folders and items of a project library from one constant table of colour
 * samples. loadItems turns each sample into a colour clip with its brush and then adds a hidden
 * silent audio item. brushForColorItem searches the same table by uuid and builds its brush
 * through the same helper, so its result matches the fill of the library item.
 */
#include "library/mediafilerepository.h"

#include "library/mediaitemsuuids.h"

#include <QLinearGradient>

namespace {

// One colour at a position from 0 (the start point) to 1 (the final point) along the gradient
// line.
struct GradientStop
{
    qreal position;
    // Written as 0xRRGGBB with no alpha. QColor's QRgb constructor ignores alpha, so 0x141414 is
    // an opaque near-black and not a transparent one.
    QRgb colour;
};

// The number of stops, not the two points, decides how a sample is painted: one stop makes a solid
// brush and the points are then not read.
struct ColorSample
{
    const char *name;
    const char *uuid;
    QPointF start; // both points equal: a solid colour
    QPointF final;
    std::vector<GradientStop> stops;
    bool hidden;
};

// Start and final points of the two-colour gradients, by direction.
constexpr QPointF Direction0Start(0.5, 1), Direction0Final(0.5, 0);
// The slanted lines start and end just outside the unit square, which brings its corners close to
// the pure end colours. For Direction3 the corner (0, 1) lies (0.1 * 1.2 - 0.16 * 0.68) / 1.9024,
// about 0.006, of the way along the line.
constexpr QPointF Direction1Start(0.34, 1.1), Direction1Final(0.66, -0.1);
constexpr QPointF Direction3Start(-0.1, 0.84), Direction3Final(1.1, 0.16);
constexpr QPointF Direction5Start(-0.1, 0.16), Direction5Final(1.1, 0.84);
constexpr QPointF Solid(0, 0);

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// Row order is the order in which loadItems appends the items.
const std::vector<ColorSample> &colorSamples()
{
    // One sample per row, as the library shows them.
    // clang-format off
    static const std::vector<ColorSample> samples = {
        {"White", "{d23c7e9a-dc80-4417-a93e-47a2c98bb54f}", Solid, Solid, {{0, 0xFFFFFF}}, false},
        {"Black", "{35e8d623-a808-4618-aed1-0636ef33ce9e}", Solid, Solid, {{0, 0x141414}}, false},
        {"Red", "{311198a8-0ebe-4f96-8211-c5430ec65f41}", Solid, Solid, {{0, 0xFB2222}}, false},
        {"Vivid red", "{840f4d97-0599-4015-acd6-6ed2b8e7c658}", Solid, Solid, {{0, 0xEA4D1C}}, false},
        {"Orange", "{e6e1f6ff-082e-452f-a4b0-f920bde061c8}", Solid, Solid, {{0, 0xEE7E16}}, false},
        {"Yellow", "{6e013a50-2c94-11e9-b210-d663bd873d93}", Solid, Solid, {{0, 0xEEBF16}}, false},
        {"Strong green", "{6e013fc8-2c94-11e9-b210-d663bd873d93}", Solid, Solid, {{0, 0x7EC426}}, false},
        {"Lime green", "{6e01414e-2c94-11e9-b210-d663bd873d93}", Solid, Solid, {{0, 0x17A949}}, false},
        {"Dark cyan", "{6e014298-2c94-11e9-b210-d663bd873d93}", Solid, Solid, {{0, 0x19A0A0}}, false},
        {"Strong blue", "{6e0143ce-2c94-11e9-b210-d663bd873d93}", Solid, Solid, {{0, 0x347DD2}}, false},
        {"Soft blue", "{6e014504-2c94-11e9-b210-d663bd873d93}", Solid, Solid, {{0, 0x4F55ED}}, false},
        {"Violet", "{6e01463a-2c94-11e9-b210-d663bd873d93}", Solid, Solid, {{0, 0x943DBD}}, false},
        {"Pink", "{6e014770-2c94-11e9-b210-d663bd873d93}", Solid, Solid, {{0, 0xBD3D7B}}, false},
        {"Bright red", "{6e014b58-2c94-11e9-b210-d663bd873d93}", Solid, Solid, {{0, 0xDE3A3A}}, false},
        {"Brown", "{6e014cca-2c94-11e9-b210-d663bd873d93}", Solid, Solid, {{0, 0x996331}}, false},
        {"Gradient 1", "{6e014e00-2c94-11e9-b210-d663bd873d93}", Direction0Start, Direction0Final,
         {{0, 0xFF0000}, {1, 0xEEBF16}}, true},
        {"Gradient 2", "{6e014f40-2c94-11e9-b210-d663bd873d93}", Direction0Start, Direction0Final,
         {{0, 0x0D85DC}, {1, 0x7EC426}}, true},
        {"Gradient 3", "{6e015076-2c94-11e9-b210-d663bd873d93}", Direction0Start, Direction0Final,
         {{0, 0x2D29DA}, {1, 0xA91792}}, true},
        {"Gradient 4", "{6e0151ac-2c94-11e9-b210-d663bd873d93}", Direction0Start, Direction0Final,
         {{0, 0x1D1F2D}, {1, 0xA07B19}}, true},
        {"Gradient 5", "{6e01559e-2c94-11e9-b210-d663bd873d93}", Direction0Start, Direction0Final,
         {{0, 0xD23C28}, {1, 0x347DD2}}, true},
        {"Warm Flame", "{8418c5a6-dd74-11e9-8a34-2a2ae2dbcce4}", QPointF(0, 1), QPointF(1, 0),
         {{0, 0xFF9A9E}, {0.99, 0xFAD0C4}, {1, 0xFAD0C4}}, false},
        {"Night Fade", "{8418c9ca-dd74-11e9-8a34-2a2ae2dbcce4}", Direction0Start, Direction0Final,
         {{0, 0xA18CD1}, {1, 0xFBC2EB}}, false},
        {"Sunny Morning", "{8418cbc8-dd74-11e9-8a34-2a2ae2dbcce4}", Direction5Start, Direction5Final,
         {{0, 0xF6D365}, {1, 0xFDA085}}, false},
        {"Winter Neva", "{8418cd62-dd74-11e9-8a34-2a2ae2dbcce4}", Direction5Start, Direction5Final,
         {{0, 0xA1C4FD}, {1, 0xC2E9FB}}, false},
        {"Dusty Grass", "{8418cf92-dd74-11e9-8a34-2a2ae2dbcce4}", Direction5Start, Direction5Final,
         {{0, 0xD4FC79}, {1, 0x96E6A1}}, false},
        {"Tempting Azure", "{8418d0e6-dd74-11e9-8a34-2a2ae2dbcce4}", Direction5Start, Direction5Final,
         {{0, 0x84FAB0}, {1, 0x8FD3F4}}, false},
        {"Strong Bliss", "{8418d3fc-dd74-11e9-8a34-2a2ae2dbcce4}", QPointF(0, 0.5), QPointF(1, 0.5),
         {{0, 0xF78CA0}, {0.19, 0xF9748F}, {0.6, 0xFD868C}, {1, 0xFE9A8B}}, false},
        {"Dirty Beauty", "{5a02403a-de14-11e9-8a34-2a2ae2dbcce4}", Direction0Start, Direction0Final,
         {{0, 0x6A85B6}, {1, 0xBAC8E0}}, false},
        {"Aqua Splash", "{5a0242a6-de14-11e9-8a34-2a2ae2dbcce4}", Direction1Start, Direction1Final,
         {{0, 0x13547A}, {1, 0x80D0C7}}, false},
        {"Eternal Constance", "{5a0246de-de14-11e9-8a34-2a2ae2dbcce4}", Direction0Start, Direction0Final,
         {{0, 0x09203F}, {1, 0x537895}}, false},
        {"Vicious Stance", "{5a024850-de14-11e9-8a34-2a2ae2dbcce4}", Direction3Start, Direction3Final,
         {{0, 0x29323C}, {1, 0x485563}}, false},
        {"Teen Party", "{5a024990-de14-11e9-8a34-2a2ae2dbcce4}", QPointF(0, 0), QPointF(1, 1),
         {{0, 0xFF057C}, {0.5, 0x8D0B93}, {1, 0x321575}}, false},
    };
    // clang-format on
    return samples;
}

QBrush brushOf(const ColorSample &sample)
{
    if (sample.stops.size() == 1)
        return QBrush(QColor(sample.stops.front().colour), Qt::SolidPattern);
    QLinearGradient gradient(sample.start, sample.final);
    // Qt expects positions from 0 to 1. "Warm Flame" repeats its last colour at 0.99 and 1, so the
    // final hundredth of the line is flat.
    for (const GradientStop &stop : sample.stops)
        gradient.setColorAt(stop.position, QColor(stop.colour));
    // The gradient keeps Qt's default logical coordinates. Painted without scaling, it would run
    // through all its colours within one unit and fill the rest with the end colours.
    return QBrush(gradient);
}

} // namespace

MediaFileRepository::MediaFileRepository(QObject *parent)
    : BaseMediaRepository(parent)
{
}

void MediaFileRepository::loadItems(QVector<MediaLibraryItem> &items)
{
    // Together with the sample's name this must match a row of the built-in name table, or
    // translateBuiltinName finds no Russian text.
    const QString colorsContext = QStringLiteral("Repositories_Colors");
    for (const ColorSample &sample : colorSamples()) {
        MediaLibraryItem item =
            builtinLibraryItem(Enums::ColorClip, QString::fromLatin1(sample.uuid), colorsContext,
                               QString::fromLatin1(sample.name), QString(), MediaItemsUuids::ColorSamplesFolder);
        // Hiding only adds a folder. "Gradient 1" is still loaded as an item, and
        // brushForColorItem still finds it, since that search ignores the flag.
        if (sample.hidden)
            item.folders << MediaItemsUuids::HiddenFolder;
        item.brush = brushOf(sample);
        items << item;
    }

    // The title is already Russian, and the built-in name table has no "Repositories_Audio"
    // context, so translateBuiltinName would return it unchanged.
    MediaLibraryItem silence;
    silence.clipType = Enums::AudioClip;
    silence.uuid = MediaItemsUuids::SilenceItem;
    silence.folders << MediaItemsUuids::HiddenFolder;
    silence.untranslatedTitle = QStringLiteral("Без звука");
    silence.translationContext = QStringLiteral("Repositories_Audio");
    items << silence;
}

void MediaFileRepository::loadFolders(QVector<MediaFolder> &folders)
{
    // The empty context makes MediaFolderModel show these titles as written. The flags left out
    // default to false, so neither folder can be renamed, removed or dropped on.
    folders << MediaFolder{MediaItemsUuids::UsersFolder, QStringLiteral("Users folder"), QString(), QString()}
            << MediaFolder{MediaItemsUuids::ColorSamplesFolder, QStringLiteral("Color samples"), QString(), QString()};
}

QBrush brushForColorItem(const QString &uuid)
{
    // The match is exact, braces and letter case included: White's uuid in capitals finds nothing.
    for (const ColorSample &sample : colorSamples()) {
        if (uuid == QLatin1String(sample.uuid))
            return brushOf(sample);
    }
    // A default QBrush has the style Qt::NoBrush and paints nothing, so callers can tell a miss by
    // its style.
    return QBrush();
}
