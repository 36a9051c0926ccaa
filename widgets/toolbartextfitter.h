#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class CButton;
class QWidget;

// Fits a toolbar's text buttons into its width: while the toolbar is narrower than its row asks, its
// buttons give up their texts for their icons, first added first, each text becoming the button's
// tooltip; they take the texts back, last added first, once the row has room for them again. The
// toolbar asks its parent for no more than the row with every text given up, so the window may be
// that narrow. For buttons of any CButton class (the popup buttons too); GUI thread only.
class ToolbarTextFitter : public QObject
{
public:
    explicit ToolbarTextFitter(QWidget *toolbar);
    ~ToolbarTextFitter() override;

    // Buttons in the order they give up their texts.
    void addButton(CButton *button);
    // The text the button shows while the row has room for it.
    void setText(CButton *button, const QString &text);
    bool isShrunk(const CButton *button) const;
    // Gives up or takes back texts for the toolbar's width; runs on every resize of the toolbar.
    void fit();

private:
    struct Entry
    {
        QPointer<CButton> button;
        QString text;
        int textWidth = 0; // what the text adds to the button's width
        bool shrunk = false;
    };

    void show(Entry &entry);
    int rowWidth() const;
    void updateMinimumWidth();

    QWidget *m_toolbar = nullptr;
    QVector<Entry> m_entries;
};
