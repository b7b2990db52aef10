#pragma once

#include "gridmodel/MyStringGrid.h"
#include "lists/LibraryPages.h"
#include "store/Records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class DbFeedback;
class TMyDB;

// Where titles were dropped to join an album.
enum class AlbumDropTarget { AlbumList, AlbumGrid };

// The albums: user-made, ordered selections of titles kept in Albums_A.des, with copies of the
// member titles in Albums_AT.des. A title may stand in many albums and several times in one.
// The copies are snapshots that the store keeps current (updateCopies, removeTitlesEverywhere).
// Member changes stay in memory until save(). Names compare case-insensitively (ASCII).
//
// The list owns the member grids; the pages (if any) show them and must drop an album's grid
// when told to remove its page. Store, pages and feedback are borrowed.
class TAlbList
{
public:
    static constexpr int kRecordSize = albumlayout::kSize;
    static constexpr int kMemberSize = titlelayout::kSize;
    static constexpr int kNameLength = 40;
    static constexpr int kActiveNameLength = 25;

    struct Album
    {
        AlbumRec rec;
        std::unique_ptr<TMyStringGrid> grid;
        QString caption;
    };

    // The files are `programFolder` (ending with '/') + list name + "_A.des" and "_AT.des".
    explicit TAlbList(const QString &programFolder);
    ~TAlbList();

    void setPages(AlbumPages *pages) { m_pages = pages; }
    void setStore(TMyDB *store) { m_store = store; }
    void setFeedback(DbFeedback *feedback) { m_feedback = feedback; }

    QString albumFilePath() const { return m_albumPath; }
    QString memberFilePath() const { return m_memberPath; }
    QString errorText() const { return m_error; }

    // What the last load kept aside or found, one sentence each.
    QStringList loadNotes() const { return m_notes; }

    // Reads both files in place of the albums held so far (none when the album file is
    // missing). Members whose album does not exist (its record torn off, say) are not shown but
    // kept: saving writes them back, and their album keys are not given to new albums. Members
    // whose title the linked store holds only as deleted are dropped.
    bool load(const QString &listName = QStringLiteral("Albums"));
    // Sorts the albums by name and writes both files.
    bool save();

    int count() const { return int(m_list.size()); }
    const Album &at(int index) const { return *m_list[size_t(index)]; }
    TMyStringGrid *gridOfKey(int key);

    int keyOfName(const QString &name) const;
    // The album with that name (any case), created and saved when missing.
    int getOrCreate(const QString &name);
    int indexOfKey(int key) const;
    int highestKey() const;
    // The album shown on the album side, or the one selected in the album list; -1 for none.
    int activeAlbum() const;
    QString activeAlbumName() const;
    // Renames (a blank name is refused); a name another album has (in any case) merges this
    // album into that one.
    void rename(int key, const QString &newName);
    void renameActive(const QString &newName);
    // The members stay in the library.
    void deleteAlbum(int key);
    void deleteActive();
    void deleteAll();
    // Adds copies of the titles to the album at the drop point: after the last member when
    // dropped on the album list, before the grid row under the point otherwise. Answers false
    // (after telling the user) when the point is on no album.
    bool addTitles(AlbumDropTarget target, int x, int y, const QStringList &keyTexts);
    void removeRowsFromActive(const QList<int> &rows);
    void removeTitlesEverywhere(const QStringList &keyTexts);
    void updateCopies(const TitleRec &rec);
    void refreshAlbumTotals(int index);

private:
    Album &makeAlbum(const AlbumRec &rec);
    bool writeFiles();

    QString m_albumPath;
    QString m_memberPath;
    QString m_error;
    QStringList m_notes;
    // Member records of albums that do not exist, as read.
    QByteArray m_unknownMembers;
    int m_highestUnknownAlbum = 0;
    std::vector<std::unique_ptr<Album>> m_list;
    AlbumPages *m_pages = nullptr;
    TMyDB *m_store = nullptr;
    DbFeedback *m_feedback = nullptr;
};
