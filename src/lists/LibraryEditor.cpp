/*
 * Carries out the library's editing commands on the data module, the category list and the album
 * list, then writes the albums so the files match the lists. A command clears the error text, does
 * its work, calls saveAlbums and leaves any failure in errorText(). The two commands on many
 * titles stop at the first failure and report in EditOutcome how many titles they finished. They
 * also drive the progress bar through DbFeedback, letting the event loop run at most once per
 * kPumpInterval. The title-deleted hook is called with each key before the store removes that
 * title.
 */
#include "lists/LibraryEditor.h"

#include "lists/CatList.h"
#include "lists/DMM2.h"
#include "store/DbFeedback.h"

#include <QElapsedTimer>

namespace {

// Milliseconds since the first call: the static clock starts once and is shared by every editor.
qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

TLibraryEditor::TLibraryEditor(TDMM2 &dm, TCatList &categories, TAlbList &albums,
                               DbFeedback *feedback)
    : m_dm(dm), m_categories(categories), m_albums(albums), m_feedback(feedback)
{
}

// Keeps the album list's own error text in m_error, so callers can report a failed save even when
// their own step worked.
bool TLibraryEditor::saveAlbums()
{
    if (m_albums.save())
        return true;
    m_error = QStringLiteral("The albums could not be saved: ") + m_albums.errorText();
    return false;
}

// Starts the throttle window here, so the first step does not pump right away.
void TLibraryEditor::progressStart(int maximum)
{
    m_lastPump = monotonicMs();
    if (m_feedback)
        m_feedback->progressStart(maximum);
}

void TLibraryEditor::progressStep(int value)
{
    const qint64 now = monotonicMs();
    // Example with kPumpInterval 50: last pump at 1000 ms, a step at 1030 ms returns at once, and
    // a step at 1050 ms moves the bar and pumps. With no feedback, nothing is shown.
    if (now - m_lastPump < kPumpInterval || !m_feedback)
        return;
    m_feedback->progressSet(value);
    m_feedback->pumpEvents();
    // The clock is read again after pumpEvents, so time spent in the event loop does not count
    // toward the next interval.
    m_lastPump = monotonicMs();
}

void TLibraryEditor::pump()
{
    if (!m_feedback)
        return;
    m_feedback->pumpEvents();
    m_lastPump = monotonicMs();
}

void TLibraryEditor::progressEnd()
{
    if (m_feedback)
        m_feedback->progressEnd();
}

// Key texts that do not parse, or keys that are not in the store, are skipped without an error and
// are not counted as done. For example, with "5", "x" and "7" where 5 and 7 exist, wanted is 3 and
// done is 2.
EditOutcome TLibraryEditor::deleteTitles(const QStringList &keyTexts)
{
    m_error.clear();
    EditOutcome outcome;
    outcome.wanted = int(keyTexts.size());
    if (keyTexts.isEmpty())
        return outcome;
    TMyDB &store = m_dm.store();
    QStringList deleted;
    progressStart(outcome.wanted);
    // The store first, title by title: a run that ends in the middle leaves album members of
    // deleted titles behind, which the next load of the albums drops.
    for (int i = 0; i < keyTexts.size(); ++i) {
        bool ok = false;
        const int key = keyTexts[i].trimmed().toInt(&ok);
        const int position = ok ? store.positionOfKey(key) : 0;
        if (position != 0) {
            // The hook receives the key while the title is still in the store.
            if (m_onDeleted)
                m_onDeleted(key);
            // ViewUpdate::None leaves the grids alone for now; they are cleared in one batch after
            // the loop, using only the keys that were actually deleted.
            if (!store.deleteAt(position, ViewUpdate::None)) {
                outcome.error = store.errorText();
                break;
            }
            deleted << QString::number(key);
        }
        progressStep(i + 1);
    }
    outcome.done = int(deleted.size());
    // The listings lose exactly the titles whose deletion was written, a step at a time with
    // the event loop running in between.
    pump();
    m_albums.removeTitlesEverywhere(deleted);
    pump();
    m_categories.summaryGrid().DeleteRowsByKeys(deleted);
    pump();
    for (int i = 0; i < m_categories.count(); ++i) {
        m_categories.at(i).grid->DeleteRowsByKeys(deleted);
        // Each category grid moves the bar to its maximum (still subject to the throttle), which
        // keeps the window responsive while many grids are cleared.
        progressStep(outcome.wanted);
    }
    m_categories.refreshAllTotals();
    pump();
    const bool saved = saveAlbums();
    // A store error takes precedence over an album save error; the save error is reported only
    // when the loop itself did not fail.
    if (!saved && outcome.error.isEmpty())
        outcome.error = m_error;
    progressEnd();
    // errorText() afterwards matches the outcome's error, even though saveAlbums may have written
    // m_error in the meantime.
    m_error = outcome.error;
    return outcome;
}

bool TLibraryEditor::deleteCategory(int key)
{
    m_error.clear();
    const bool deleted = m_categories.deleteCategory(key, m_onDeleted);
    if (!deleted)
        m_error = m_categories.errorText();
    // The albums are saved even when the category was not deleted. A failed save replaces the
    // category's error text in m_error, and either failure returns false.
    return saveAlbums() && deleted;
}

int TLibraryEditor::createCategory(const QString &name)
{
    m_error.clear();
    // A blank name returns 0 and touches no list. Otherwise the trimmed name is looked up or
    // added.
    if (name.trimmed().isEmpty())
        return 0;
    return m_categories.getOrCreate(name.trimmed());
}

void TLibraryEditor::renameCategory(int key, const QString &name)
{
    m_error.clear();
    m_categories.rename(key, name);
    // A merge or a rename rewrote the titles' copies in the albums.
    saveAlbums();
}

int TLibraryEditor::createAlbum(const QString &name)
{
    m_error.clear();
    if (name.trimmed().isEmpty())
        return 0;
    return m_albums.getOrCreate(name.trimmed());
}

bool TLibraryEditor::renameAlbum(int key, const QString &name)
{
    m_error.clear();
    m_albums.rename(key, name);
    return saveAlbums();
}

bool TLibraryEditor::deleteAlbum(int key)
{
    m_error.clear();
    m_albums.deleteAlbum(key);
    return saveAlbums();
}

bool TLibraryEditor::deleteAllAlbums()
{
    m_error.clear();
    m_albums.deleteAll();
    return saveAlbums();
}

bool TLibraryEditor::removeRowsFromActiveAlbum(const QList<int> &rows)
{
    m_error.clear();
    m_albums.removeRowsFromActive(rows);
    return saveAlbums();
}

bool TLibraryEditor::addTitlesToAlbum(AlbumDropTarget target, int x, int y,
                                      const QStringList &keyTexts)
{
    m_error.clear();
    // The albums are saved only when adding succeeded. A false from addTitles leaves errorText()
    // empty.
    return m_albums.addTitles(target, x, y, keyTexts) && saveAlbums();
}

// Keys whose records cannot be read are skipped and not counted. Titles are compared by title text
// and by category and performer keys, but the names are copied from the first record. For example,
// three titles in one category with different titles give a category name and an empty title.
CommonFields TLibraryEditor::commonFields(const QStringList &keyTexts) const
{
    CommonFields common;
    bool sameTitle = true;
    bool sameCategory = true;
    bool samePerformer = true;
    TitleRec first;
    for (const QString &text : keyTexts) {
        TitleRec rec;
        if (!m_dm.store().getRecord(text.trimmed().toInt(), rec))
            continue;
        // The post-increment makes the first readable record the reference that every later record
        // is compared against.
        if (common.count++ == 0) {
            first = rec;
            continue;
        }
        sameTitle = sameTitle && rec.title == first.title;
        sameCategory = sameCategory && rec.categoryKey == first.categoryKey;
        samePerformer = samePerformer && rec.performerKey == first.performerKey;
    }
    if (common.count == 0)
        return common;
    if (sameTitle)
        common.title = first.title;
    if (sameCategory)
        common.categoryName = first.categoryName;
    if (samePerformer) {
        common.firstName = first.firstName;
        common.lastName = first.lastName;
    }
    return common;
}

// A titles' own values are kept unless the change says otherwise. A missing record or a failed
// write stops the loop, and the titles after it stay as they were.
EditOutcome TLibraryEditor::changeTitles(const QStringList &keyTexts, const TitleChange &change)
{
    m_error.clear();
    EditOutcome outcome;
    outcome.wanted = int(keyTexts.size());
    const bool oneTitle = keyTexts.size() == 1;
    const QString newTitle = change.title.trimmed();
    progressStart(outcome.wanted);
    for (int i = 0; i < keyTexts.size(); ++i) {
        const int key = keyTexts[i].trimmed().toInt();
        TitleRec rec;
        if (!m_dm.store().getRecord(key, rec)) {
            outcome.error = QStringLiteral("Title %1 is not in the library").arg(key);
            break;
        }
        // A new title applies only when exactly one key is given and the trimmed title is not
        // empty. For example, two keys with "X" keep their own titles and change only the keys the
        // change names.
        const QString title = oneTitle && !newTitle.isEmpty() ? newTitle : rec.title;
        const int category = change.categoryKey == TitleChange::kLeaveUnchanged
                                 ? rec.categoryKey
                                 : change.categoryKey;
        const int performer = change.performerKey == TitleChange::kLeaveUnchanged
                                  ? rec.performerKey
                                  : change.performerKey;
        // A title that would end up unchanged is not written, but it still counts as done.
        if (title != rec.title || category != rec.categoryKey || performer != rec.performerKey) {
            // Quiet keeps the data module from reporting the failure itself; the store's error
            // text, when it has one, is added to this command's message instead.
            if (!m_dm.changeTitle(key, title, performer, category, AppendMode::Quiet)) {
                const QString why = m_dm.store().errorText();
                outcome.error = QStringLiteral("Title %1 could not be changed").arg(key) +
                                (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
                break;
            }
        }
        ++outcome.done;
        progressStep(i + 1);
    }
    // The albums are saved even after a stop. A save failure is reported only when no title error
    // came first.
    if (!saveAlbums() && outcome.error.isEmpty())
        outcome.error = m_error;
    progressEnd();
    m_error = outcome.error;
    return outcome;
}
