#pragma once

#include <QObject>
#include <QVariant>

#include <memory>

class QVariantAnimation;
class QWidget;

// Animates one widget from its present state to a target with a single eased movement (InOutQuad),
// optionally keeping the caller waiting until the movement ends. A new run during a running one
// starts from the given value and takes the time the old run had left.
//
// A child of the widget it animates, so it never outlives it.
class CAnimationBase : public QObject
{
    Q_OBJECT

public:
    explicit CAnimationBase(QWidget *widget);
    ~CAnimationBase() override;

    void run(const QVariant &start, const QVariant &end, bool animated, bool wait);
    // Only while the movement really runs (a paused one does not count).
    bool isRunning() const;
    // Stops without emitting finished().
    void stop();

    QWidget *widget() const;
    QVariantAnimation *animation() const;

Q_SIGNALS:
    void finished();

protected:
    virtual void apply(const QVariant &value) = 0;
    void setNextDurationMs(int durationMs);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
