#pragma once

#include "uilib/anim/canimateionprop.h"

#include <QObject>

// A progress value from 0 to 1 that moves towards End (1) or Start (0) with the eased, reversible
// movements of CAnimateionProp. The widget state animations and the show/hide animator are built on it.
class CAnimationProgress : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)

public:
    CAnimationProgress(QObject *parent, const AnimationParams &params);
    ~CAnimationProgress() override;

    void moveTo(CAnimateionProp::Pos pos) { setPos(pos, true); }
    void moveToEnd() { moveTo(CAnimateionProp::End); }
    void moveToStart() { moveTo(CAnimateionProp::Start); }
    void setPos(CAnimateionProp::Pos pos, bool animated);
    void jumpToEnd() { setPos(CAnimateionProp::End, false); }
    void jumpToStart() { setPos(CAnimateionProp::Start, false); }

    CAnimateionProp::Pos pos() const;
    bool isRunning() const;
    double progress() const { return m_progress; }

    void setParams(const AnimationParams &params);
    // Emits progressChanged only when the value really changes (fuzzy comparison).
    void setProgress(double progress);

    CAnimateionProp *animator() const { return m_animator; }

Q_SIGNALS:
    void progressChanged(double progress);
    // Once per movement that leaves rest; resuming a paused movement emits nothing.
    void started(CAnimateionProp::Pos destPos);
    void finished(CAnimateionProp::Pos currPos);

private:
    static constexpr const char *kProgress = "progress";

    double m_progress = 0.0;
    CAnimateionProp *m_animator = nullptr;
};
