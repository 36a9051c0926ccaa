/*
 * Generates a project document as nested JSON from two counts and a few options. The with... calls
 * only record settings and return the same object for chaining; nothing is built until toJson
 * joins the Meta, Library and Timeline sections, which toBytes turns into text. Library and
 * timeline are built separately and meet only through identities: a clip's LibUuid must equal the
 * Uuid of an item, so both sides rely on the same numbering and the same split between videos and
 * photos. The result depends on the settings alone, so repeated calls give equal documents.
 */
#include "tests/support/syntheticproject.h"

#include "library/mediaitemsuuids.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kvtest {

namespace {

QString numbered(const char *prefix, int index)
{
    // The index is decimal, padded with zeros to 12 digits: prefix c0000000 and index 7 give
    // {c0000000-0000-4000-8000-000000000007}.
    return QStringLiteral("{%1-0000-4000-8000-%2}").arg(QLatin1String(prefix)).arg(index, 12, 10, QLatin1Char('0'));
}

QString titleUuid(int index)
{
    return numbered("d0000000", index);
}

// Times go into the JSON as decimal strings, unlike sizes and angles, which are numbers.
QString ticks(qint64 value)
{
    return QString::number(value);
}

// Ten million ticks make a second. The 64-bit type matters: it widens `i * ClipTicks`, which would
// overflow a 32-bit int from clip 43 on.
constexpr qint64 ClipTicks = 50000000; // five seconds

} // namespace

// At least one item is kept, because timelineJson takes clip indexes modulo the number of video
// items. A clip count of zero is allowed and leaves the main track empty.
SyntheticProject::SyntheticProject(int clipCount, int itemCount)
    : m_clipCount(clipCount)
    , m_itemCount(qMax(1, itemCount))
{
}

SyntheticProject &SyntheticProject::withTitles()
{
    m_titles = true;
    return *this;
}

SyntheticProject &SyntheticProject::withPhotos()
{
    m_photos = true;
    return *this;
}

// Replaces all three values together; they reach only the Meta section, not the identities of
// items and clips.
SyntheticProject &SyntheticProject::withMeta(const QString &uuid, const QString &title, bool pro)
{
    m_uuid = uuid;
    m_title = title;
    m_pro = pro;
    return *this;
}

QString SyntheticProject::itemUuid(int index)
{
    return numbered("00000000", index);
}

QString SyntheticProject::clipUuid(int index)
{
    return numbered("c0000000", index);
}

bool SyntheticProject::isPhotoItem(int index) const
{
    // Integer division sets the boundary: of 10 items, 30 / 4 = 7, so items 7, 8 and 9 are photos.
    // From four items up, both kinds are present; below that everything stays video.
    return m_photos && m_itemCount >= 4 && index >= m_itemCount * 3 / 4;
}

bool SyntheticProject::isPhotoClip(int index) const
{
    // The size test looks at the items, not the clips: a photo clip may exist only when the
    // library has a photo for it. The boundary itself comes from the clip count, so 12 clips turn
    // to photos at clip 9.
    return m_photos && m_itemCount >= 4 && index >= m_clipCount * 3 / 4;
}

QJsonObject SyntheticProject::toJson() const
{
    return QJsonObject{{"Meta", metaJson()}, {"Library", libraryJson()}, {"Timeline", timelineJson()}};
}

QByteArray SyntheticProject::toBytes() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

QJsonObject SyntheticProject::metaJson() const
{
    // Each clip takes one slot of ClipTicks whichever track it lies on, so 12 clips give a
    // TotalDuration of "600000000", one minute.
    return QJsonObject{{"DocType", m_pro ? "Pro" : "Simple"},
                       {"Uuid", m_uuid},
                       {"Title", m_title},
                       {"CreatedTimestamp", "1700000000000"},
                       {"ModifiedTimestamp", "1700000100000"},
                       {"AspectRatioV2", 16.0 / 9.0},
                       {"TotalDuration", ticks(m_clipCount * ClipTicks)}};
}

QJsonObject SyntheticProject::libraryJson() const
{
    QJsonArray items;
    for (int i = 0; i < m_itemCount; ++i) {
        const bool photo = isPhotoItem(i);
        QJsonObject properties{{"ImageSize", QJsonObject{{"Width", 1920}, {"Height", 1080}}}};
        // A photo item has no running time or codecs. The ten seconds given to a video are what
        // the trims in timelineJson are measured against.
        if (!photo) {
            properties.insert("Duration", "100000000");
            properties.insert("HasAudioSubtrack", true);
            properties.insert("VideoCodec", "h264");
            properties.insert("AudioCodec", "aac");
        }
        const QString name = QStringLiteral("clip%1%2").arg(i).arg(photo ? ".jpg" : ".mp4");
        items.append(
            QJsonObject{{"Type", photo ? "PhotoClip" : "VideoClip"},
                        {"Uuid", itemUuid(i)},
                        {"Folders", QString(MediaItemsUuids::UsersFolder)},
                        {"Title", name},
                        {"FilePath", QString(QStringLiteral("/nonexistent/") + name)},
                        {"TimeAdded", "1700000000000"},
                        {"Permission", QJsonObject{{"Play", true}, {"PlaceOnTimeline", true}, {"Rename", true}}},
                        {"Properties", properties},
                        {"Brush", QJsonObject{{"Solid", "#ff000000"}}}});
    }
    return QJsonObject{{"Clips", items}};
}

QJsonObject SyntheticProject::timelineJson() const
{
    // Repeats the boundary of isPhotoItem and must change with it: 10 items give 10 - 7 = 3 photos
    // and 7 videos, so the first photo is item 7, the value of videoItems.
    const int photoItems = m_photos && m_itemCount >= 4 ? m_itemCount - m_itemCount * 3 / 4 : 0;
    const int videoItems = m_itemCount - photoItems;
    QJsonArray videos;
    QJsonArray photos;
    QJsonArray titles;
    for (int i = 0; i < m_clipCount; ++i) {
        const bool photo = isPhotoClip(i);
        // The position follows the overall index, not the place within a track, so photo clips
        // begin where the video clips end instead of lying over them.
        const QString pos = ticks(i * ClipTicks);
        QJsonObject properties{{"ClipPos", pos},
                               {"Brightness", 5},
                               {"Saturation", 10},
                               {"FreeRotate", 0},
                               {"RotateFlip", QJsonObject{{"Angle", 0}, {"FlipH", false}, {"FlipV", false}}},
                               {"CropRect", QJsonObject{{"X", 0}, {"Y", 0}, {"Width", 0}, {"Height", 0}}},
                               {"FrameScaleStrategy", "Fit"}};
        if (photo) {
            // A photo has no source length to trim, so its length is written out.
            properties.insert("ClipDuration", ticks(ClipTicks));
            properties.insert("PiP", true);
            properties.insert(
                "PiPGeometry",
                QJsonObject{
                    {"X", 0.6}, {"Y", 0.1}, {"Width", 0.3}, {"Height", 0.3}, {"Angle", 0}, {"ShapeType", "RoundRect"}});
        } else {
            // The trims leave exactly one slot of the ten-second source at speed 1: 100000000 -
            // 10000000 - 40000000 = 50000000. Changing one of these numbers or ClipTicks alone
            // would open gaps or overlaps.
            properties.insert("LeftTrimSize", "10000000");
            properties.insert("RightTrimSize", "40000000");
            properties.insert("Speed", 1);
            properties.insert("Volume", 90);
            // The clip names its title here and the title itself is made below under the same Uuid
            // and condition; the two must stay in step or the reference dangles.
            if (m_titles)
                properties.insert("TextEffects", QJsonArray{titleUuid(i)});
        }
        // Clips cycle through the items of their own kind. With 10 items, 12 clips and photos on,
        // clip 8 uses item 8 % 7 = 1 and clip 9 uses item 7 + 9 % 3 = 7. The photo branch is taken
        // only when photoItems is above zero.
        const QString libUuid = photo ? itemUuid(videoItems + i % photoItems) : itemUuid(i % videoItems);
        (photo ? photos : videos)
            .append(QJsonObject{{"Type", photo ? "PhotoClip" : "VideoClip"},
                                {"Uuid", clipUuid(i)},
                                {"LibUuid", libUuid},
                                {"Properties", properties}});
        if (m_titles && !photo)
            titles.append(QJsonObject{{"Type", "TextClip"},
                                      {"Uuid", titleUuid(i)},
                                      {"LibUuid", "{e3e9cb90-6db2-4a96-884b-9103fbcd62c0}"},
                                      {"Properties", QJsonObject{{"ClipPos", pos},
                                                                 {"ClipDuration", ticks(ClipTicks)},
                                                                 {"Html", QStringLiteral("<p>Сцена %1</p>").arg(i)},
                                                                 {"TextColor", QJsonObject{{"Solid", "#ffffffff"}}},
                                                                 {"TextPosition", "CenterBottom"}}}});
    }
    QJsonArray tracks{QJsonObject{{"Index", 0},
                                  {"Uuid", "{70000000-0000-4000-8000-000000000000}"},
                                  {"Type", "VideoTrack"},
                                  {"Properties", QJsonObject{{"Muted", false}, {"SubtrackMuted", false}}},
                                  {"Clips", videos}}};
    // The index is the number of tracks already present, so the text track below gets 2 after a
    // photo track and 1 without one, while its Uuid stays the same.
    if (!photos.isEmpty())
        tracks.append(QJsonObject{{"Index", tracks.size()},
                                  {"Uuid", "{70000000-0000-4000-8000-000000000001}"},
                                  {"Type", "VideoTrack"},
                                  {"Properties", QJsonObject{{"Muted", false}, {"IsPiP", true}}},
                                  {"Clips", photos}});
    if (!titles.isEmpty())
        tracks.append(QJsonObject{{"Index", tracks.size()},
                                  {"Uuid", "{70000000-0000-4000-8000-000000000002}"},
                                  {"Type", "TextTrack"},
                                  {"Properties", QJsonObject{{"Muted", false}}},
                                  {"Clips", titles}});
    return QJsonObject{{"Tracks", tracks}, {"NativeOrder", true}};
}

} // namespace kvtest
