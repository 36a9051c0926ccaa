#pragma once

#include "document/abstractundocommand.h"
#include "document/docclip.h"

#include <QSet>
#include <QString>

// One property key set on a set of clips. Successive changes merge into one undo step as the later
// command's strategy allows (a slider drag on one clip, the same key on several clips); an exact
// repeat of the last change is always absorbed. The old value stays the one from before the first
// change, and undo applies it to every clip of the set.
class ClipPropertyCommand : public AbstractUndoCommand
{
public:
    ClipPropertyCommand(Document *document, const QString &clipUuid, const QString &key, const QVariant &oldValue,
                        const QVariant &newValue, Enums::CommandMergeStrategy mergeStrategy);
    // The same for a clip the caller holds: its first redo (the push) sets the clip itself, without a
    // look-up of its uuid; later ones find it by uuid as any other.
    ClipPropertyCommand(Document *document, const DocClipPtr &clip, const QString &key, const QVariant &oldValue,
                        const QVariant &newValue, Enums::CommandMergeStrategy mergeStrategy);

    void undo() override;
    void redo() override;
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand *other) override;

    Enums::CommandMergeStrategy mergeStrategy() const { return m_mergeStrategy; }
    QSet<QString> clipUuids() const { return m_clipUuids; }
    QString key() const { return m_key; }
    QVariant oldValue() const { return m_oldValue; }
    QVariant newValue() const { return m_newValue; }

private:
    // On `target` alone when given (the held clip of the first redo), else on every clip by uuid.
    void apply(const QVariant &value, const DocClipPtr &target = DocClipPtr());

    Enums::CommandMergeStrategy m_mergeStrategy = Enums::DontMerge;
    QSet<QString> m_clipUuids;
    QString m_key;
    QVariant m_oldValue;
    QVariant m_newValue;
    // The held clip until the first redo.
    DocClipPtr m_firstTarget;
};
