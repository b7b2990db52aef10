#pragma once

#include "lists/AlbList.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class DbFeedback;
class TCatList;
class TDMM2;

// How far a command on many titles got: `done` of `wanted` titles were changed; `error` is
// empty when nothing failed.
struct EditOutcome
{
    int done = 0;
    int wanted = 0;
    QString error;
    bool complete() const { return error.isEmpty(); }
};

// A change of title information. kLeaveUnchanged keeps a key as it is; an empty title (or any
// title when several are changed) keeps each title's own.
struct TitleChange
{
    static constexpr qint32 kLeaveUnchanged = -99;
    QString title;
    qint32 categoryKey = kLeaveUnchanged;
    qint32 performerKey = kLeaveUnchanged;
};

// The fields a set of titles shares; a field is empty where they differ.
struct CommonFields
{
    int count = 0;
    QString title;
    QString categoryName;
    QString firstName;
    QString lastName;
};

// The editing commands of the library on its data: deleting titles, categories and albums,
// creating and renaming them, album membership and title information. Every command leaves
// the library files as the lists show them when it returns (titles, categories, albums), so
// that nothing is lost when the program ends right after it. A command on many titles stops
// at the first title that cannot be written and says how far it got; the titles it did not
// reach stay as they were, in their albums too.
//
// Data module, lists and feedback are borrowed and must outlive the editor.
class TLibraryEditor
{
public:
    // Long work lets the event loop run at least this often (milliseconds).
    static constexpr int kPumpInterval = 50;

    TLibraryEditor(TDMM2 &dm, TCatList &categories, TAlbList &albums, DbFeedback *feedback);

    // Called with each title key that leaves the library, before it is deleted.
    void setOnTitleDeleted(std::function<void(int key)> hook) { m_onDeleted = std::move(hook); }

    // Deletes the titles from the library and from every album, with the progress bar.
    EditOutcome deleteTitles(const QStringList &keyTexts);
    // Deletes the category with its titles; false (errorText() set) when it stopped early.
    bool deleteCategory(int key);
    int createCategory(const QString &name);
    void renameCategory(int key, const QString &name);

    int createAlbum(const QString &name);
    bool renameAlbum(int key, const QString &name);
    bool deleteAlbum(int key);
    bool deleteAllAlbums();
    // Removes member rows (by row number) from the active album.
    bool removeRowsFromActiveAlbum(const QList<int> &rows);
    bool addTitlesToAlbum(AlbumDropTarget target, int x, int y, const QStringList &keyTexts);

    CommonFields commonFields(const QStringList &keyTexts) const;
    EditOutcome changeTitles(const QStringList &keyTexts, const TitleChange &change);

    QString errorText() const { return m_error; }

private:
    bool saveAlbums();
    void progressStart(int maximum);
    // Moves the bar and lets the event loop run when kPumpInterval has passed since it last ran.
    void progressStep(int value);
    void pump();
    void progressEnd();

    TDMM2 &m_dm;
    TCatList &m_categories;
    TAlbList &m_albums;
    DbFeedback *m_feedback = nullptr;
    std::function<void(int)> m_onDeleted;
    QString m_error;
    qint64 m_lastPump = 0;
};
