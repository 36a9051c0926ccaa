#pragma once

#include "uilib/draw/cpaneldraw.h"
#include "uilib/events/ceventfocus1.h"
#include "uilib/style/cdrawable.h"

#include <QPlainTextEdit>

class CAnimationWidget;

// The library's multi-line plain-text field: a themed panel with its scroll bars laid inside the
// border, and optionally growing with its text (height for width).
class CTextEdit : public QPlainTextEdit, public CPanelDraw, public CDrawable, public CEventFocus1
{
    Q_OBJECT

public:
    explicit CTextEdit(int styleType = -1, QWidget *parent = nullptr);
    ~CTextEdit() override;

    using QPlainTextEdit::setVisible;

    // Sets the text only when it differs from the current one.
    virtual void setText(const QString &text);
    virtual void setTextSilently(const QString &text);

    void setAutoHeight(bool on);
    bool autoHeight() const { return m_autoHeight; }
    CAnimationWidget *stateAnimation() const { return m_animation; }

    void setPadding(const QMargins &padding) override;
    void applyStyle() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override;

signals:
    void plainTextChanged(const QString &plainText);
    void focused(Qt::FocusReason reason);
    void focusLost();

protected:
    bool event(QEvent *event) override;

private:
    void layoutScrollBars();

    bool m_autoHeight = false;
    CAnimationWidget *m_animation = nullptr;
    QMetaObject::Connection m_autoHeightConnection;
};
