#pragma once

#include <QHash>
#include <QList>

class TShortRec;

// The rows of a grid by title key. A key stands in one row of almost every grid, so the first
// holder of a key sits in a plain hash, which stores it without an allocation of its own; only
// further holders (a title twice in an album) go to a multi-hash.
class TRowsByKey
{
public:
    void insert(int key, const TShortRec *rec);
    void remove(int key, const TShortRec *rec);
    qsizetype size() const { return m_first.size() + m_more.size(); }
    void clear()
    {
        m_first.clear();
        m_more.clear();
    }
    void reserve(qsizetype keys) { m_first.reserve(keys); }
    QList<const TShortRec *> values(int key) const;
    template <typename Visit> void forEach(int key, Visit visit) const
    {
        const auto it = m_first.constFind(key);
        if (it == m_first.constEnd())
            return;
        visit(*it);
        for (auto [more, end] = m_more.equal_range(key); more != end; ++more)
            visit(*more);
    }

private:
    QHash<int, const TShortRec *> m_first;
    QMultiHash<int, const TShortRec *> m_more;
};
