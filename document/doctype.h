#pragma once

#include <QMetaType>
#include <QtGlobal>

// The kind of a project. A Simple project keeps its framing presets when the frame's shape changes
// (bars and bar-removing crops are fitted again); a Pro project leaves every crop as the user set it.
// Stored in the project file as the texts "Simple" and "Pro".
enum class DocType : qint32 { Simple = 0, Pro = 1 };

Q_DECLARE_METATYPE(DocType)
