#pragma once

#include "uilib/windows/cdialog.h"

class CWidgetIcon;
class CWidgetText;

// The dialog behind the library's message and text-input boxes: an icon beside or above a message,
// optionally followed by extra widgets (a text field, a "remember" check box). A word of more than 100
// characters (a long path) makes the message wrap anywhere, so it never runs out of the window; a line
// edit added with validation keeps the default button disabled while it is empty. GUI thread only.
class CDialogMessage : public CDialog
{
    Q_OBJECT

public:
    explicit CDialogMessage(QWidget *parent = nullptr, bool skipStyle = false);
    ~CDialogMessage() override;

    void setText(const QString &text);
    // An empty path hides the icon, so the text takes the whole row.
    void setIcon(const QString &iconPath);
    CWidgetText *textLabel() const;
    CWidgetIcon *iconWidget() const;
    // Appends the widget below the message. Unless noValidation, a line edit enables the default
    // button exactly while its text is not empty.
    void addWidget(QWidget *widget, bool noValidation = false);

    // The longest run between single spaces that still wraps at spaces.
    static constexpr int kLongestWrappedWord = 100;

private:
    class Private;
    void checkWrap();

    Private *m = nullptr;
};
