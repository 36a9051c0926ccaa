#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>

class QWidget;

// Answers the tool-tip requests of one widget with a text computed when the tip is asked for (the
// position under the cursor decides it). An empty answer hides any tip. The owner installs it as the
// widget's event filter.
class CEventTip : public QObject
{
    Q_OBJECT

public:
    using TextAt = std::function<QString(const QPoint &widgetPos)>;

    CEventTip(QWidget *widget, TextAt textAt);
    ~CEventTip() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TextAt m_textAt;
};
