#pragma once

#include "foundation/time.h"

#include <QLatin1String>
#include <QRgb>
#include <QString>
#include <QStringList>

// Names and values shared across the editor. The names are constant expressions and the few
// values that need construction are function-local statics, so nothing runs before main.

// Folder and file names of the project storage, inside the per-user data folder.
namespace StorageNames {
constexpr QLatin1String DocumentFileName("document.json");
constexpr QLatin1String CurrentRoot("documents_v4");
// Older roots, read and never written, newest first.
const QStringList &olderRoots();
// A folder the scan of a storage root passes over.
constexpr QLatin1String BadFolder("bad");
// Thumbnail cache inside a project folder.
constexpr QLatin1String ImageCacheFolder("imagecache");
// Preview cache root, one folder per project uuid.
constexpr QLatin1String PreviewCacheFolder("previewcache");

// Full path of the storage root in use: empty until the first storage instance sets it.
QString storageRootPath();
void setStorageRootPath(const QString &path);
} // namespace StorageNames

// Key names of the project file, the project package and the library data.
namespace DocumentKeys {
constexpr QLatin1String AliasFilePath("AliasFilePath");
constexpr QLatin1String Angle("Angle");
constexpr QLatin1String AspectRatio("AspectRatio");
constexpr QLatin1String AspectRatioV2("AspectRatioV2");
constexpr QLatin1String Brush("Brush");
constexpr QLatin1String ClipTracks("ClipTracks");
constexpr QLatin1String ClipUuid("ClipUuid");
constexpr QLatin1String Clips("Clips");
constexpr QLatin1String Color("Color");
constexpr QLatin1String CreatedTimestamp("CreatedTimestamp");
constexpr QLatin1String CreatorVersion("CreatorVersion");
constexpr QLatin1String DocType("DocType");
constexpr QLatin1String FilePath("FilePath");
constexpr QLatin1String FlipH("FlipH");
constexpr QLatin1String FlipV("FlipV");
constexpr QLatin1String Folders("Folders");
constexpr QLatin1String Gradient("Gradient");
constexpr QLatin1String GraphicalDuration("GraphicalDuration");
constexpr QLatin1String Height("Height");
constexpr QLatin1String IsUsed("IsUsed");
constexpr QLatin1String LibUuid("LibUuid");
constexpr QLatin1String Library("Library");
constexpr QLatin1String Meta("Meta");
constexpr QLatin1String ModifiedTimestamp("ModifiedTimestamp");
constexpr QLatin1String Order("Order");
constexpr QLatin1String Permission("Permission");
constexpr QLatin1String PipEffectType("PipEffectType");
constexpr QLatin1String PlaceOnTimeline("PlaceOnTimeline");
constexpr QLatin1String Play("Play");
constexpr QLatin1String Point("Point");
constexpr QLatin1String Properties("Properties");
constexpr QLatin1String Remove("Remove");
constexpr QLatin1String Rename("Rename");
constexpr QLatin1String ShapeType("ShapeType");
constexpr QLatin1String ShowInShell("ShowInShell");
constexpr QLatin1String SiblingClipUuid("SiblingClipUuid");
constexpr QLatin1String Size("Size");
constexpr QLatin1String Solid("Solid");
constexpr QLatin1String Thumbnail("Thumbnail");
constexpr QLatin1String TimeAdded("TimeAdded");
constexpr QLatin1String Timeline("Timeline");
constexpr QLatin1String Title("Title");
constexpr QLatin1String TotalDuration("TotalDuration");
constexpr QLatin1String Index("Index");
constexpr QLatin1String TrackIndexes("TrackIndexes");
constexpr QLatin1String NativeOrder("NativeOrder");
constexpr QLatin1String Tracks("Tracks");
constexpr QLatin1String TransitionSize("TransitionSize");
constexpr QLatin1String TranslationContext("TranslationContext");
constexpr QLatin1String Type("Type");
constexpr QLatin1String UntranslatedTitle("UntranslatedTitle");
constexpr QLatin1String Uuid("Uuid");
constexpr QLatin1String Width("Width");
constexpr QLatin1String X("X");
constexpr QLatin1String Y("Y");
} // namespace DocumentKeys

// Key and file names of the built-in preset files.
namespace PresetKeys {
constexpr QLatin1String Effect("effect");
constexpr QLatin1String FeatureLevel("feature_level");
constexpr QLatin1String Folders("folders");
constexpr QLatin1String Icon("icon");
constexpr QLatin1String LegacyName("legacy_name");
constexpr QLatin1String LegacyProps("legacy_props");
constexpr QLatin1String LegacyValue("legacy_value");
constexpr QLatin1String Name("name");
constexpr QLatin1String OrderFile("#order.json");
constexpr QLatin1String Photo("photo");
constexpr QLatin1String PresentationPoint("presentation_point");
constexpr QLatin1String Shaders("shaders");
constexpr QLatin1String TextEffect("texteffect");
constexpr QLatin1String Transition("transition");
constexpr QLatin1String TranslationContext("translation_context");
constexpr QLatin1String Uid("uid");
constexpr QLatin1String Video("video");
} // namespace PresetKeys

namespace Constants {

// The shortest and longest length that the duration popup accepts.
constexpr Time MinPopupDuration = Time::fromMsecs(500);
constexpr Time MaxPopupDuration = Time::fromMsecs(300000);
// Default photo length; also what the timeline falls back to when the setting holds no length.
constexpr Time DefaultPhotoDuration = Time::fromMsecs(3000);
// The current clip must be at least this long for the main window's clip actions.
constexpr Time MinCurrentClipDuration = Time::fromMsecs(500);
// Step of the preview player's time slider.
constexpr Time PlayerSliderStep = Time::fromMsecs(500);

// The dark colours of the theme, darkest first.
constexpr QRgb ThemeColor1 = 0x101215;
constexpr QRgb ThemeColor2 = 0x171A1E;
constexpr QRgb ThemeColor3 = 0x22262C;
constexpr QRgb ThemeColor4 = 0x333942;
constexpr QRgb ThemeColor5 = 0x616D7E;

constexpr double DefaultAspectRatio = 16.0 / 9.0;

// The audio device name that stands for the system's default endpoint.
constexpr QLatin1String DefaultAudioDevice("default");

// "Б", "КБ", "МБ", "ГБ", "ТБ": each step is 1024 times the one before.
const QStringList &fileSizeUnits();

// Key of the integer parameter of the audio processing's effect parameter hash.
constexpr QLatin1String AudioParameterKey("{180FB482-1BC4-4516-BA80-A74B89696282}");

// Update check: %1 is the endpoint, the numbered placeholders the query values.
constexpr QLatin1String UpdateQueryFormat("%1?kvs=1&pid=%3&mid=%4&h=%5&ver=%2");
// The update service is a deployment setting; this is the address the release build ships with.
constexpr QLatin1String UpdateEndpoint("https://update.kelvaron.example/check.php");

} // namespace Constants
