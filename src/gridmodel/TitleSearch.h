#pragma once

#include "gridmodel/MyStringGrid.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

// The quick search over one title grid (the source, not owned). Every word of the query must
// occur in the title, artist, category or origin of a row, without regard to case or accents.
// The matching rows are copied, in the source's order, into a grid of their own (results()),
// which a view shows in place of the source; the source's shownRows() points at it while a
// query is set.
//
// The searchable text of every row is folded once into one buffer, so a keystroke costs one
// scan of it. A change of the source marks that buffer stale and runs the search again from the
// event loop, so a burst of changes costs one pass.
class TTitleSearch : public QObject
{
    Q_OBJECT

public:
    explicit TTitleSearch(TMyStringGrid &source, QObject *parent = nullptr);
    ~TTitleSearch() override;

    // The form in which texts are compared: decomposed, combining marks dropped, case folded,
    // as UTF-8.
    static QByteArray fold(const QString &text);
    // The search whose results grid `grid` is; nullptr for any other grid.
    static TTitleSearch *ofResults(const TMyStringGrid *grid);

    // A blank query shows every row.
    void setQuery(const QString &query);
    const QString &query() const { return m_query; }
    bool isActive() const { return !m_words.empty(); }

    TMyStringGrid *source() const { return m_source; }
    TMyStringGrid &results() { return m_results; }
    // The source row of a data row of the results grid; -1 when there is none.
    int sourceRow(int resultRow) const;
    // The source rows that match, ascending.
    const std::vector<int> &matchingRows() const { return m_matches; }
    // The source rows a query matches, without touching the results grid.
    std::vector<int> match(const QString &query);

    int shownCount() const;
    qint64 shownSeconds() const;
    int totalCount() const;

signals:
    // The results grid was filled again (a new query or a change of the source).
    void resultsChanged();

private:
    void rebuildIndex();
    void sourceChanged();
    void refresh();
    std::vector<int> matchWords(const std::vector<QByteArray> &words);

    QPointer<TMyStringGrid> m_source;
    TMyStringGrid m_results;
    QString m_query;
    std::vector<QByteArray> m_words;
    std::vector<int> m_matches;

    // Folded texts of the source's titled rows, end to end, each followed by a line feed;
    // m_starts[i] is where entry i begins, m_rows[i] its source row.
    QByteArray m_text;
    std::vector<qsizetype> m_starts;
    std::vector<int> m_rows;
    bool m_stale = true;
    bool m_refreshQueued = false;
};
