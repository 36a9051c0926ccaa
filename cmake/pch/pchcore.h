#pragma once
// The precompiled header of the layers below the widgets: pch.h without QWidget (Qt's core and GUI
// value types and the standard library). A file there that reaches a widget header parses it itself.
// pch.h stays a list of its own, so that its precompiled form, and with it the compiler cache of
// every target above, does not change when this one does.
#include <QByteArray>
#include <QColor>
#include <QDebug>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>
