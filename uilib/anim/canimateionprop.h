#pragma once

#include "uilib/anim/animationparams.h"

#include <QMetaType>
#include <QObject>

#include <memory>

class QPropertyAnimation;

// Animates named Qt properties of any object between two values: forward towards the end value and
// backward towards the start value, each direction with its own curve and duration. Reversing a
// running movement re-times it so that the visible value does not jump: a hover fade that reverses
// half way continues from where it is, with the other curve and speed.
//
// Names are not copied: pass string literals (or other text that outlives this object).
class CAnimateionProp : public QObject
{
public:
    enum Pos { Start = 0, End = 1 };

    explicit CAnimateionProp(QObject *parent = nullptr);
    ~CAnimateionProp() override;

    // Registers the property (writing its start value at once) or updates its parameters; updating
    // ends a movement in progress at its target. A name the target has no readable property for
    // registers nothing.
    void setAnimation(QObject *target, const char *name, const AnimationParams &params);

    void moveTo(const char *name, Pos pos) { setPos(name, pos, true); }
    void setPos(const char *name, Pos pos, bool animated);

    Pos pos(const char *name) const;
    AnimationParams params(const char *name) const;
    QPropertyAnimation *animation(const char *name) const;
    bool contains(const char *name) const;
    // A paused animation counts as running.
    bool isRunning(const char *name) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

Q_DECLARE_METATYPE(CAnimateionProp::Pos)
