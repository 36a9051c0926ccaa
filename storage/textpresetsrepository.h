#pragma once

#include "library/basemediarepository.h"

// The built-in text presets (":/builtin/texteffects"). Where the glyph-by-glyph text renderer is not
// available, the presets that need it ("feature_level" 1) are left out.
class TextPresetsRepository : public BaseMediaRepository
{
    Q_OBJECT
public:
    explicit TextPresetsRepository(bool limitedTextEffects, QObject *parent = nullptr);

    void loadItems(QVector<MediaLibraryItem> &items) override;
    void loadFolders(QVector<MediaFolder> &folders) override;

    bool limitedTextEffects() const { return m_limitedTextEffects; }
    // The folder the presets are read from; tests point a repository at their own folder.
    void setResourceFolder(const QString &folder) { m_folder = folder; }

private:
    bool m_limitedTextEffects = false;
    QString m_folder;
};
