/*
 * Folds the source grid's searchable texts into a line-per-row index and answers queries by plain
 * byte search over it. setQuery folds and orders the words and refreshes at once, while source
 * signals only mark the index stale and queue one refresh. refresh runs matchWords, which first
 * rebuilds a stale index, then copies the matching rows into m_results and points the source's
 * shownRows at it, or detaches it when no words remain. match uses the same index without changing
 * the query or the results.
 */
#include "gridmodel/TitleSearch.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstring>

namespace {

// Line feeds end entries and tabs part fields: inside a text they count as blanks.
char foldedAscii(char c)
{
    // Only ASCII letters are lowered here; bytes of 0x80 and above never reach this function.
    if (c >= 'A' && c <= 'Z')
        return char(c - 'A' + 'a');
    return c == '\n' || c == '\t' ? ' ' : c;
}

// Folding works code point by code point (decomposition, dropping marks and case folding do
// not look at neighbours), so the folded form of each code point is computed once.
const QByteArray &foldedCodePoint(char32_t cp)
{
    // Each thread has its own caches: code points below 0x800 in one table built on first use, all
    // others in a hash filled one at a time.
    static constexpr char32_t kTableSize = 0x800; // every two-byte UTF-8 sequence
    thread_local std::vector<QByteArray> table;
    thread_local QHash<char32_t, QByteArray> others;
    if (cp < kTableSize) {
        if (table.empty()) {
            table.resize(kTableSize);
            for (char32_t c = 0; c < kTableSize; ++c)
                table[c] = TTitleSearch::fold(QString::fromUcs4(&c, 1));
        }
        return table[cp];
    }
    auto it = others.find(cp);
    if (it == others.end())
        it = others.insert(cp, TTitleSearch::fold(QString::fromUcs4(&cp, 1)));
    return *it;
}

// The length of the UTF-8 sequence at `lead`, 0 when it is none (the texts are valid UTF-8,
// so that stays a safeguard).
int sequenceLength(unsigned char lead)
{
    // Lead bytes 0xF0–0xF7 give 4, 0xE0–0xEF give 3, 0xC0–0xDF give 2; continuation bytes
    // 0x80–0xBF and 0xF8 upward give 0.
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 0;
    return lead >= 0xC0 ? 2 : 0;
}

void appendFolded(QByteArray &out, QByteArrayView utf8)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *end = p + utf8.size();
    while (p < end) {
        if (*p < 0x80) {
            out.append(foldedAscii(char(*p++)));
            continue;
        }
        const int length = sequenceLength(*p);
        // An invalid lead or a sequence cut off by the end is copied as one raw byte, so the scan
        // still advances.
        if (length == 0 || end - p < length) {
            out.append(char(*p++));
            continue;
        }
        // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        char32_t cp = *p & (0x7F >> length);
        for (int i = 1; i < length; ++i)
            cp = (cp << 6) | (p[i] & 0x3F);
        out += foldedCodePoint(cp);
        p += length;
    }
}

bool contains(QByteArrayView haystack, const QByteArray &word)
{
    return memmem(haystack.data(), size_t(haystack.size()), word.constData(),
                  size_t(word.size())) != nullptr;
}

} // namespace

TTitleSearch::TTitleSearch(TMyStringGrid &source, QObject *parent)
    : QObject(parent), m_source(&source), m_results(this)
{
    m_results.setReorderable(false);
    connect(&source, &QAbstractItemModel::modelReset, this, &TTitleSearch::sourceChanged);
    connect(&source, &QAbstractItemModel::layoutChanged, this, &TTitleSearch::sourceChanged);
    connect(&source, &QAbstractItemModel::rowsInserted, this, &TTitleSearch::sourceChanged);
    connect(&source, &QAbstractItemModel::rowsRemoved, this, &TTitleSearch::sourceChanged);
    connect(&source, &QAbstractItemModel::dataChanged, this, &TTitleSearch::sourceChanged);
}

TTitleSearch::~TTitleSearch()
{
    // The source is detached only if it still shows these results; the QPointer is null once the
    // source is gone.
    if (m_source && m_source->shownRows() == &m_results)
        m_source->setShownRows(nullptr);
}

QByteArray TTitleSearch::fold(const QString &text)
{
    // Compatibility decomposition splits accented letters into a base and combining marks, which
    // are then dropped. Example: "Café" becomes "cafe".
    QString decomposed = text.normalized(QString::NormalizationForm_KD);
    decomposed.removeIf([](QChar c) { return c.isMark(); });
    QByteArray folded = decomposed.toCaseFolded().toUtf8();
    // Tabs and line feeds separate fields and entries in the index, so no folded word holds them
    // and no match spans two fields.
    for (char &c : folded)
        if (c == '\n' || c == '\t')
            c = ' ';
    return folded;
}

TTitleSearch *TTitleSearch::ofResults(const TMyStringGrid *grid)
{
    // The grid's parent must be a search, and that search's own results grid must be this very
    // grid.
    auto *search = grid ? qobject_cast<TTitleSearch *>(grid->parent()) : nullptr;
    return search && &search->m_results == grid ? search : nullptr;
}

void TTitleSearch::rebuildIndex()
{
    m_text.clear();
    m_starts.clear();
    m_rows.clear();
    m_stale = false;
    if (!m_source)
        return;
    const TMyStringGrid &grid = *m_source;
    m_text.reserve(qsizetype(grid.TitleCount()) * 64);
    m_starts.reserve(size_t(grid.TitleCount()));
    m_rows.reserve(size_t(grid.TitleCount()));
    // Only rows with a record are indexed, so m_starts and m_rows hold one entry per such row,
    // ascending by row.
    for (int row = 1; row < grid.RowCount(); ++row) {
        const TShortRec *rec = grid.rowRec(row);
        if (!rec)
            continue;
        m_starts.push_back(m_text.size());
        m_rows.push_back(row);
        for (auto field :
             {TShortRec::Title, TShortRec::Artist, TShortRec::Category, TShortRec::Origin}) {
            appendFolded(m_text, rec->bytes(field));
            m_text.append('\t');
        }
        // The last field's tab becomes the entry's line feed. Example entry: song TAB ann lee TAB
        // pop TAB cd LF.
        m_text.back() = '\n';
    }
}

std::vector<int> TTitleSearch::matchWords(const std::vector<QByteArray> &words)
{
    if (m_stale)
        rebuildIndex();
    std::vector<int> found;
    if (words.empty() || m_starts.empty())
        return found;
    // The longest word is looked for in the whole text; the others only in the entries it hits.
    const QByteArray &first = words.front();
    const char *text = m_text.constData();
    const qsizetype size = m_text.size();
    qsizetype from = 0;
    auto entry = m_starts.begin();
    // Each hit of the first word is mapped to its entry and the scan resumes at the next entry, so
    // rows come once and ascending. Example: starts 0, 30, 55 and a hit at 41: upper_bound gives
    // 55, one back is entry 30, which ends at 55.
    while (from < size) {
        const void *hit =
            memmem(text + from, size_t(size - from), first.constData(), size_t(first.size()));
        if (!hit)
            break;
        const qsizetype at = static_cast<const char *>(hit) - text;
        entry = std::upper_bound(entry, m_starts.end(), at) - 1;
        const auto next = entry + 1;
        const qsizetype end = next == m_starts.end() ? size : *next;
        const QByteArrayView entryText(text + *entry, end - *entry);
        if (std::all_of(words.begin() + 1, words.end(),
                        [&](const QByteArray &w) { return contains(entryText, w); }))
            found.push_back(m_rows[size_t(entry - m_starts.begin())]);
        from = end;
        entry = next;
    }
    return found;
}

std::vector<int> TTitleSearch::match(const QString &query)
{
    std::vector<QByteArray> words;
    // simplified turns any whitespace run into one blank; a word that folds to nothing, such as a
    // lone combining mark, is dropped.
    for (const QString &word : query.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (QByteArray folded = fold(word); !folded.isEmpty())
            words.push_back(std::move(folded));
    std::stable_sort(words.begin(), words.end(),
                     [](const QByteArray &a, const QByteArray &b) { return a.size() > b.size(); });
    return matchWords(words);
}

void TTitleSearch::setQuery(const QString &query)
{
    m_query = query;
    m_words.clear();
    for (const QString &word : query.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (QByteArray folded = fold(word); !folded.isEmpty())
            m_words.push_back(std::move(folded));
    std::stable_sort(m_words.begin(), m_words.end(),
                     [](const QByteArray &a, const QByteArray &b) { return a.size() > b.size(); });
    refresh();
}

void TTitleSearch::sourceChanged()
{
    m_stale = true;
    // The index is marked stale even while inactive, but nothing is queued then; the next setQuery
    // rebuilds the index.
    if (!isActive() || m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, &TTitleSearch::refresh, Qt::QueuedConnection);
}

void TTitleSearch::refresh()
{
    // Cleared first, so a change arriving during this refresh queues another.
    m_refreshQueued = false;
    if (!m_source)
        return;
    TMyStringGrid &source = *m_source;
    if (!isActive()) {
        m_matches.clear();
        if (source.shownRows() == &m_results)
            source.setShownRows(nullptr);
        emit resultsChanged();
        return;
    }
    // A stale index means row texts may have changed, so the grid is refilled even when the same
    // rows match.
    const bool sourceAsBefore = !m_stale && source.shownRows() == &m_results;
    std::vector<int> matches = matchWords(m_words);
    // A longer word often keeps the same rows: the grid shown stays as it is.
    if (sourceAsBefore && matches == m_matches)
        return;
    m_matches = std::move(matches);

    if (m_results.ColCount() != source.ColCount()) {
        QStringList captions;
        for (int c = 0; c < source.ColCount(); ++c)
            captions << source.headerData(c, Qt::Horizontal).toString();
        m_results.SetColumns(captions);
        for (int c = 0; c < source.ColCount(); ++c) {
            m_results.setColWidth(c, source.ColWidths(c));
            m_results.SetColumnCentred(c, source.isColumnCentred(c));
        }
    }
    // Rows of a reorderable grid (an album) are addressed by position: its matches keep the
    // source's order, so that sourceRow holds.
    m_results.setSortable(source.isSortable() && !source.isReorderable());
    m_results.setSingleSelect(source.isSingleSelect());
    // The marks survive a refill, so that a change elsewhere does not lose them.
    QStringList marked;
    m_results.SelectedKeys(marked);
    m_results.CopyRowsFrom(source, m_matches);
    if (!marked.isEmpty()) {
        const QSet<QString> keys(marked.begin(), marked.end());
        // Marks are restored by title key written as a decimal number, so a title matched in two
        // rows gets both marked.
        for (int row = 1; row < m_results.RowCount(); ++row)
            if (const TShortRec *rec = m_results.rowRec(row);
                rec && keys.contains(QString::number(rec->key)))
                m_results.SetSelected(row, true);
    }
    source.setShownRows(&m_results);
    emit resultsChanged();
}

int TTitleSearch::sourceRow(int resultRow) const
{
    if (resultRow < 1 || size_t(resultRow) > m_matches.size())
        return -1;
    return m_matches[size_t(resultRow - 1)];
}

int TTitleSearch::shownCount() const
{
    return m_results.TitleCount();
}

qint64 TTitleSearch::shownSeconds() const
{
    return m_results.TotalSeconds();
}

int TTitleSearch::totalCount() const
{
    return m_source ? m_source->TitleCount() : 0;
}
