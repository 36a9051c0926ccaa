#pragma once

#include "document/docclip.h"
#include "document/idocumentdependent.h"
#include "foundation/time.h"
#include "widgets/pagewithtoolbar.h"

class PropertyEditor;
class PrivateTextPage;
class QStackedWidget;

// The page of the main window on which the user adjusts the selected scene: five property pages in a
// stack (general, audio, crop and framing, text, filters), one shown at a time. Every change goes to
// the document as an undo command (a drag or a wheel burst as one step); the changes that the
// timeline performs (speed, and the free rotation it follows) travel as changeClipPropertyRequest.
// Changes that others make to the bound scene (undo, redo, the timeline, the popups) come back into
// the editors. Editors whose property the scene does not carry are hidden, which is how the pages fit
// the scene's type. GUI thread only.
class ClipPropertiesWidget : public PageWithToolbar, public IDocumentDependent
{
    Q_OBJECT

public:
    explicit ClipPropertiesWidget(QWidget *parent = nullptr);
    ~ClipPropertiesWidget() override;

    // Null unbinds; the editors then keep their last values.
    void setClip(const DocClipPtr &clip);
    DocClipPtr clip() const;
    // A UiEnums::Page value; values without a page do nothing.
    void setPage(int page);
    int currentPage() const;

    void retranslate() override;
    void applyStyle() override;

    // The panel's parts, for the shell and for tests.
    QList<PropertyEditor *> editors(const QString &property) const;
    QWidget *page(int page) const;
    PrivateTextPage *textPage() const;

public slots:
    void onPlayerPositionChanged(Time position);
    void onPropertyValueChanged(QString property, bool insideChanging);

signals:
    void changeClipPropertyRequest(QString clipUuid, QString property, QVariant newValue);

protected:
    void onDocumentChanged(Document *document) override;
    void onAspectRatioChanged(double aspectRatio) override;
    void onClipPropertyChanged(const QString &clipUuid, const QString &property, const QVariant &value) override;

private:
    class Private;
    Private *d;
};
