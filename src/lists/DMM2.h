#pragma once

#include "lists/NameDirectories.h"
#include "lists/PerfList.h"
#include "store/MyDB.h"

#include <QObject>
#include <memory>

// The data module: owner of the title store, and the place where titles are built from the
// category and performer lists before they are stored. Categories, performers, views and
// feedback are borrowed and must outlive it (or be unset).
class TDMM2 : public QObject
{
    Q_OBJECT

public:
    explicit TDMM2(QObject *parent = nullptr);
    ~TDMM2() override;

    TMyDB &store() { return m_store; }
    bool closing() const { return m_closing; }

    void setCategories(const CategoryNames *categories) { m_categories = categories; }
    void setPerformers(PerformerNames *performers) { m_performers = performers; }
    // Creates the data module's own performer list from `programFolder` + "Artists.des", links
    // it to the store and uses it for names and for the purge at close.
    TPerfList &loadPerformers(const QString &programFolder);
    TPerfList *performerList() { return m_performerList.get(); }
    void setViews(TitleViews *views);
    void setFeedback(DbFeedback *feedback);
    // The folder made current once the store is closed.
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }

    // Appends `file` (a packed title) as a new title; answers its key, 0 when the append failed.
    int addTitle(const QString &file, const QString &title, AppendMode mode, double dateObtained,
                 int duration, int performerKey, int categoryKey, const QString &origin);
    // Renames a title and moves it to another category and performer. An unknown category or
    // performer is reported (unless Quiet) and leaves the title unchanged.
    bool changeTitle(int key, const QString &newTitle, int performerKey, int categoryKey,
                     AppendMode mode);
    // Deletes the title from the store, the grids and every album.
    bool deleteTitle(int key);
    // Saves the performers, packs and releases the store.
    void close();

private:
    QString artistOf(int performerKey, QString &first, QString &last) const;
    void inform(AppendMode mode, const QString &text);

    bool m_closing = false;
    TMyDB m_store;
    std::unique_ptr<TPerfList> m_performerList;
    const CategoryNames *m_categories = nullptr;
    PerformerNames *m_performers = nullptr;
    TitleViews *m_views = nullptr;
    DbFeedback *m_feedback = nullptr;
    QString m_programFolder;
};
