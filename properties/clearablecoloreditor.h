#pragma once

#include "properties/propertyeditor.h"

#include <QColor>
#include <QMap>

class SlideButton;

// A small colour swatch of a title with a clear button that slides out of its edge and puts the
// preset's own colour back. It keeps, per text preset, the preset's colour and the colour the user
// last chose. GUI thread only.
class ClearableColorEditor : public PropertyEditor
{
    Q_OBJECT

public:
    // The clear button is a child of `buttonParent`, so that it may slide out beyond the swatch.
    ClearableColorEditor(const QString &property, QWidget *buttonParent, QWidget *parent = nullptr);
    ~ClearableColorEditor() override;

    SlideButton *clearButton() const { return m_clearButton; }

    // Preset uuid -> colour; an absent preset answers an invalid colour.
    QMap<QString, QColor> presetColors;
    QMap<QString, QColor> userColors;

private:
    SlideButton *m_clearButton = nullptr;
};
