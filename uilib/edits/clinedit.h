#pragma once

#include "uilib/draw/cpaneldraw.h"
#include "uilib/events/ceventfocus1.h"
#include "uilib/paint/cstatecolors.h"
#include "uilib/style/cdrawable.h"

#include <QLineEdit>
#include <memory>

class CAnimationWidget;
class CButton;
class CWidgetText;

// The library's single-line text field: a themed panel with an optional leading icon, buttons inside
// its right end (a clear button among them), a regular-expression validity state, a password mode
// that shows the text only while the field has focus, and a message line right under the field in
// the parent widget for validation hints.
class CLinEdit : public QLineEdit, public CPanelDraw, public CDrawable, public CEventFocus1
{
    Q_OBJECT

public:
    explicit CLinEdit(int styleType = -1, QWidget *parent = nullptr);
    ~CLinEdit() override;

    using QLineEdit::setVisible;

    CButton *addButton(const QString &iconName);
    void addClearButton(bool cancelClears);
    CButton *clearButton() const;
    QList<QWidget *> innerButtons() const;

    void setIcon(const QString &name);
    void setIconMargins(const QMargins &margins);
    void setIconColors(const CStateColors &colors);
    void setButtonsSpacing(int spacing);
    void setTextOffset(int offset);
    void setDefaultWidthHint(bool on);
    void setPasswordMode(int mode);
    int passwordMode() const;
    void setTextSilently(const QString &text);

    void setRegExp(const QString &pattern);
    bool isValid() const;
    void showMessage(const QString &text, const QColor &color = QColor());
    void hideMessage();
    bool isMessageShown() const;
    CWidgetText *messageLabel() const;

    CAnimationWidget *stateAnimation() const;

    void setMargins(const QMargins &margins) override;
    void setPadding(const QMargins &padding) override;
    void geometryChanged() override;
    void applyStyle() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void isValidChanged(bool valid);
    void focused();
    void focusLost();
    void cancelPressed();

protected:
    bool event(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Private;
    QSize chromeSize() const;
    QSize hintFor(bool minimum) const;
    int iconWidth() const;
    int buttonsWidth() const;
    void relayTextMargins();
    void layoutInner();
    void addInnerButton(QWidget *button);
    void handleTextChanged(const QString &text);
    void clearFromButton();
    void validate(const QString &text);
    void applyEchoMode();
    void moveLabelToParent();

    std::unique_ptr<Private> d;
};
