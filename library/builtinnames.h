#pragma once

#include <QString>

// The Russian display name of a built-in library name (filters, text presets, transitions,
// colours) under its translation context. Both are compared exactly; any other pair gives the name
// back unchanged, so user content and untranslated built-ins show as written.
QString translateBuiltinName(const QString &context, const QString &name);
