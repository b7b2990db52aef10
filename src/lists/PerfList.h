#pragma once

#include "lists/NameDirectories.h"
#include "store/Records.h"

#include <QList>
#include <QString>
#include <QStringList>

class TMyDB;

// The performers ("artists"): first and last names under a key, kept in Artists.des. A new
// performer is written to the file at once; unused ones are purged when the list is saved at
// shutdown. Names compare case-insensitively (ASCII letters), so "bach" and "Bach" are one
// performer. The linked store is borrowed and must outlive the link.
class TPerfList : public PerformerNames
{
public:
    static constexpr int kRecordSize = performerlayout::kSize;
    static constexpr int kNameLength = 25;
    static constexpr int kFullNameLength = 40;

    // The list file is `programFolder` (ending with '/') + list name + ".des".
    explicit TPerfList(const QString &programFolder);

    // Reads the list; a missing file is an empty list. Sorted by last name.
    bool load(const QString &listName = QStringLiteral("Artists"));
    void setStore(const TMyDB *store) { m_store = store; }

    int count() const { return int(m_list.size()); }
    const PerformerRec &at(int index) const { return m_list[index]; }
    QString filePath() const { return m_path; }
    QString errorText() const { return m_error; }
    // What the last load kept aside, one sentence each.
    QStringList loadNotes() const { return m_notes; }

    void performerNames(int performerKey, QString &first, QString &last) const override;
    int keyOfNames(const QString &first, const QString &last) const;
    int highestKey() const;
    // The key of the performer with these names, created (and the file written) when missing.
    int getOrCreate(const QString &first, const QString &last);
    // Every performer, sorted by last name.
    void fillNameLists(QStringList &firstNames, QStringList &lastNames, QList<int> &keys) const;
    // Drops performers that no live title uses and rewrites the file (only with a linked store
    // and a non-empty list).
    void savePerformers() override;
    bool save();

private:
    int indexOfKey(int key) const;
    bool writeFile();

    QString m_path;
    QString m_error;
    QStringList m_notes;
    QList<PerformerRec> m_list;
    const TMyDB *m_store = nullptr;
};
