#pragma once

#include "uilib/style/cdrawable.h"

#include <QLabel>
#include <memory>

class CAnimationInactive;

// The library's text label: styled by the palette, elides plain text with "..." when asked, can
// wrap at any character, fades while disabled, and announces real text changes.
class CWidgetText : public QLabel, public CDrawable
{
    Q_OBJECT

public:
    explicit CWidgetText(int styleType, QWidget *parent = nullptr);
    explicit CWidgetText(QWidget *parent = nullptr);
    ~CWidgetText() override;

    void setElideMode(Qt::TextElideMode mode);
    Qt::TextElideMode elideMode() const;
    bool isElided() const;
    QString elidedText() const;
    void setWrapAnywhere(bool on);
    bool wrapAnywhere() const;
    CAnimationInactive *stateAnimation() const;

    void applyStyle() override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    // Emitted by the QLabel::setText replacement when the text really changed.
    void textChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Private;
    bool wrapsPlainTextAnywhere() const;
    void updateElision();

    std::unique_ptr<Private> d;
};
