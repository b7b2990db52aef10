/*
 * Holds the title store and links it to the views, feedback, performer and category lookups, then
 * builds, changes and deletes title records through it. Names on new or changed records come from
 * those lookups, so until performers are linked, artist names come out blank. addTitle gives each
 * new title a key one above the store's highest. close saves the performers and packs the store
 * only when the store is open. It then lets the feedback pump events and makes the program folder
 * current.
 */
#include "lists/DMM2.h"

#include "store/DurationText.h"

#include <QDir>

TDMM2::TDMM2(QObject *parent) : QObject(parent)
{
}

TDMM2::~TDMM2() = default;

TPerfList &TDMM2::loadPerformers(const QString &programFolder)
{
    m_performerList = std::make_unique<TPerfList>(programFolder);
    m_performerList->load();
    m_performerList->setStore(&m_store);
    // artistOf and close now use the owned list; a later call replaces it.
    m_performers = m_performerList.get();
    return *m_performerList;
}

void TDMM2::setViews(TitleViews *views)
{
    m_views = views;
    m_store.setViews(views);
}

void TDMM2::setFeedback(DbFeedback *feedback)
{
    m_feedback = feedback;
    m_store.setFeedback(feedback);
}

QString TDMM2::artistOf(int performerKey, QString &first, QString &last) const
{
    first.clear();
    last.clear();
    if (m_performers)
        m_performers->performerNames(performerKey, first, last);
    // Each part is trimmed and the joined text trimmed again, so an empty first name gives "Smith"
    // rather than " Smith". Both parts empty give an empty string, which changeTitle takes as a
    // missing performer.
    return (first.trimmed() + QLatin1Char(' ') + last.trimmed()).trimmed();
}

void TDMM2::inform(AppendMode mode, const QString &text)
{
    if (mode == AppendMode::Interactive && m_feedback)
        m_feedback->showMessage(MessageType::Information, text);
}

int TDMM2::addTitle(const QString &file, const QString &title, AppendMode mode, double dateObtained,
                    int duration, int performerKey, int categoryKey, const QString &origin)
{
    TitleRec rec;
    // With 40 as the store's highest key, the new title gets 41; the method answers 0 when the
    // append fails.
    rec.titleKey = m_store.highestKey() + 1;
    rec.categoryKey = categoryKey;
    rec.performerKey = performerKey;
    rec.categoryName = m_categories ? m_categories->categoryName(categoryKey) : QString();
    rec.artist = artistOf(performerKey, rec.firstName, rec.lastName);
    rec.title = title.trimmed();
    rec.origin = origin.trimmed();
    rec.duration = duration;
    rec.durationText = durationText(duration);
    rec.dateObtained = dateObtained;
    return m_store.append(rec, file, mode) ? rec.titleKey : 0;
}

bool TDMM2::changeTitle(int key, const QString &newTitle, int performerKey, int categoryKey,
                        AppendMode mode)
{
    TitleRec rec;
    if (!m_store.getRecord(key, rec))
        return false;
    const QString categoryName = m_categories ? m_categories->categoryName(categoryKey) : QString();
    // An empty name means the lookup lacks the key or no lookup is linked; the record then stays
    // unchanged.
    if (categoryName.isEmpty()) {
        inform(mode, QStringLiteral("New category for CK = ") + QString::number(categoryKey) +
                         QStringLiteral(" not found"));
        return false;
    }
    QString first;
    QString last;
    const QString artist = artistOf(performerKey, first, last);
    if (artist.isEmpty()) {
        inform(mode, QStringLiteral("New performer for PK = ") + QString::number(performerKey) +
                         QStringLiteral(" not found"));
        return false;
    }
    rec.categoryName = categoryName;
    rec.firstName = first;
    rec.lastName = last;
    rec.artist = artist;
    rec.title = newTitle.trimmed();
    rec.categoryKey = categoryKey;
    rec.performerKey = performerKey;
    return m_store.updateRecord(rec);
}

bool TDMM2::deleteTitle(int key)
{
    const int position = m_store.positionOfKey(key);
    if (position == 0)
        return false;
    const bool deleted = m_store.deleteAt(position, ViewUpdate::SummaryAndCategory);
    // A title whose deletion could not be written stays in the library, and so in its albums.
    if (deleted && m_views)
        m_views->titlesRemovedFromAlbums({QString::number(key)});
    return deleted;
}

void TDMM2::close()
{
    m_closing = true;
    // A store that never opened knows no titles: saving would purge every performer.
    if (m_store.isOpen()) {
        // With the owned list, a failed save is shown as an error; without it, performers linked
        // from elsewhere save themselves.
        if (m_performerList && !m_performerList->save() && m_feedback)
            m_feedback->showMessage(MessageType::Error, m_performerList->errorText());
        else if (!m_performerList && m_performers)
            m_performers->savePerformers();
        m_store.pack();
        m_store.release();
    }
    if (m_feedback)
        m_feedback->pumpEvents();
    if (!m_programFolder.isEmpty())
        QDir::setCurrent(m_programFolder);
}
