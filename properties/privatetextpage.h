#pragma once

#include "document/docclip.h"
#include "properties/propertypage.h"

class ClearableColorEditor;
class Document;
class PropertyEditor;

// The title page of the properties panel. A scene's title is a text clip of its own on the text
// track above the scene, named first in the scene's TextEffects; the page edits that clip's text,
// place, size, animation speed, colours and preset. The first character typed creates the title,
// emptying the text deletes it and another preset replaces it, each as the undo step
// "Изменение текста". The text and background colours the user last chose are kept per preset in
// the settings ("UserTextColors", "UserBackColors") and given to every new title of that preset. The
// page pauses the preview on a frame where the title is fully shown, and a button over the chosen
// preset plays the scene from its start. GUI thread only.
class PrivateTextPage : public PropertyPage
{
    Q_OBJECT

public:
    explicit PrivateTextPage(QWidget *parent = nullptr);
    ~PrivateTextPage() override;

    void setClip(Document *document, const DocClipPtr &clip);

    void retranslate() override;
    void applyStyle() override;

    // The page's parts, for the panel and for tests.
    PropertyEditor *editor(const QString &property) const;
    ClearableColorEditor *textColorEditor() const;
    ClearableColorEditor *backColorEditor() const;
    PropertyEditor *opacityEditor() const;
    QWidget *previewButton() const;
    DocClipPtr textClip() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class Private;
    Private *d;
};
