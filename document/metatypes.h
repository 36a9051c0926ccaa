#pragma once

// Registers every value type that travels in clip properties, queued signals and the settings file
// with Qt's metatype system: names, QDataStream operators (enums as 32-bit integers) and the
// comparators that QVariant equality relies on. The application's constructor calls it before any
// document exists or the settings are read; later calls do nothing.
void registerMetaTypes();
