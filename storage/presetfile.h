#pragma once

#include "library/medialibraryitem.h"

#include <QJsonDocument>

// One built-in preset file (a filter, motion preset, text preset or transition under ":/builtin/")
// made into a library item. maxFeatureLevel -1 means no limit; a preset whose "feature_level" is
// above the limit is not offered. *ok is set true only when an item was made; the item is the
// default (no item) otherwise. The item's translation context is left to the caller.
MediaLibraryItem presetItemFromJson(const QJsonDocument &doc, int maxFeatureLevel, bool *ok = nullptr);

#include <QMap>
#include <QStringList>
#include <QVector>

// The JSON document of a preset or order file; empty when the file does not open or parse.
QJsonDocument readPresetJson(const QString &path);

// The string elements of an order file's "order" array, in order.
QStringList presetOrder(const QJsonDocument &orderFile);

// Appends the items named in order (each at its first mention) and then the rest in ascending order
// of their names, plain code-unit comparison. byName is emptied.
void appendInPresetOrder(QVector<MediaLibraryItem> &items, QMap<QString, MediaLibraryItem> &byName,
                         const QStringList &order);

// Reads the "*.json" presets of one folder (not its sub-folders) in the order of its "#order.json":
// each preset within the feature limit gets the translation context, and the favourites folder when
// its uuid is among the favourites.
void loadOrderedPresetFolder(const QString &folder, int maxFeatureLevel, const QString &translationContext,
                             const QStringList &favorites, QVector<MediaLibraryItem> &items);
