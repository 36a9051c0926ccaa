#pragma once

#include "document/clipproperties.h"
#include "document/clippropertyrange.h"
#include "foundation/enums.h"

#include <QString>
#include <QVector>

// Functions over the property vocabulary shared by the document, the project file and the user
// interface. They hold no state of their own and may be called from any thread.

// Text of the undo entry for a change of the key; empty for keys that have none.
QString clipPropertyUndoText(const QString &key);

// Editing range of a numeric property; all fields 0 for any other key.
ClipPropertyRange clipPropertyRange(const QString &key);

// A change alters the clip's length: durations and the clips that follow are recomputed.
bool isDurationProperty(const QString &key);
// A change alters the framing of the picture.
bool isCropProperty(const QString &key);
// A change alters the composed picture.
bool isVisualProperty(const QString &key);
// A change alters which sound the clip plays.
bool isAudioSourceProperty(const QString &key);

bool isVisualClipType(Enums::ClipType type);
// The kinds that carry crop properties.
bool isCroppableClipType(Enums::ClipType type);

// Speeds offered for a clip, slowest first.
const QVector<double> &clipSpeedSteps();
// The shorter list of the title-animation speed slider.
const QVector<double> &animationSpeedSteps();

// "16:9", "4:3", "1:1", "9:16", "3:4" for those exact ratios, else the ratio with two decimals.
QString aspectRatioToString(double ratio);

// Stored text forms of the enums, as the project file writes them. The readers are case sensitive
// and fall back to the undefined kind or the centre position.
QString clipTypeToString(Enums::ClipType type);
Enums::ClipType clipTypeFromString(const QString &text);
QString trackTypeToString(Enums::TrackType type);
Enums::TrackType trackTypeFromString(const QString &text);
QString positionToString(ClipProperties::PositionEnum position);
ClipProperties::PositionEnum positionFromString(const QString &text);

// The kind of track that holds a kind of clip.
Enums::TrackType trackTypeForClipType(Enums::ClipType type);
