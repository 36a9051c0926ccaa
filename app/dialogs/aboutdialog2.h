#pragma once

#include "uilib/windows/cdialog.h"

#include <QColor>
#include <QList>

class CButton;
class QHBoxLayout;
class CWidgetText;

// The program's about box: name, version and maker, a short description with five feature bullets,
// the libraries the editor is built with (their versions and licences as the build found them), a
// link to the program's site and a close button. Its texts never change. GUI thread only.
class AboutDialog2 : public CDialog
{
public:
    explicit AboutDialog2(QWidget *parent);

    // The parts, for the shell's tests and the pictures of the dialog.
    CWidgetText *siteLink() const { return m_siteLink; }
    CButton *closeButton() const { return m_closeButton; }
    // The component rows' labels, in order.
    QList<CWidgetText *> componentLabels() const { return m_componentLabels; }

private:
    CWidgetText *addText(const QString &text, int pixelSize, int weight, const QColor &color);
    QHBoxLayout *bulletRow(const QString &text, const QString &second = QString());
    void addCloseButton();

    QColor m_textColor;
    QColor m_fadedColor;
    CWidgetText *m_siteLink = nullptr;
    CButton *m_closeButton = nullptr;
    QList<CWidgetText *> m_componentLabels;
};
