#pragma once

#include "document/docclip.h"
#include "foundation/time.h"
#include "uilib/widgets/cbutton.h"

#include <QPointer>

class Document;

// The toolbar button that opens the leading-silence popup for the audio clip it is bound to. Checking
// it opens the one popup; the popup sends its changes through the button's request signal, so the
// receiver never needs to know the popup. GUI thread only.
class AudioSilencePopupButton : public CButton
{
    Q_OBJECT

public:
    AudioSilencePopupButton(int styleType, const QString &iconPath, QWidget *parent = nullptr);
    ~AudioSilencePopupButton() override;

    void setClip(Document *document, const DocClipPtr &clip);
    DocClipPtr clip() const { return m_clip; }
    // The length of the silence clip lying directly before the bound audio clip on its track; zero
    // without a live document, without a clip, for other clip kinds or when no silence precedes it.
    Time currentSilenceDuration() const;

signals:
    void changeClipPropertyRequest(const QString &clipUuid, const QString &property, const QVariant &value);

private:
    QPointer<Document> m_document;
    DocClipPtr m_clip;
};
