/*
 * Indexes grid rows by title key, keeping the first holder of a key apart from any further ones so
 * that lookups return it first.
 */
#include "gridmodel/RowsByKey.h"

void TRowsByKey::insert(int key, const TShortRec *rec)
{
    if (const auto it = m_first.constFind(key); it == m_first.constEnd())
        m_first.insert(key, rec);
    else
        m_more.insert(key, rec);
}

void TRowsByKey::remove(int key, const TShortRec *rec)
{
    const auto it = m_first.find(key);
    if (it == m_first.end())
        return;
    // Removing a further holder leaves the first untouched; QMultiHash::remove drops every pair
    // with this key and record.
    if (*it != rec) {
        m_more.remove(key, rec);
        return;
    }
    // A further holder, if any, becomes the first.
    const auto more = m_more.find(key);
    if (more == m_more.end()) {
        m_first.erase(it);
        return;
    }
    *it = *more;
    m_more.erase(more);
}

QList<const TShortRec *> TRowsByKey::values(int key) const
{
    QList<const TShortRec *> holders;
    if (const auto it = m_first.constFind(key); it != m_first.constEnd()) {
        holders << *it;
        holders << m_more.values(key);
    }
    return holders;
}
