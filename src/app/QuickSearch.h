#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class LibraryWindow;
class QAction;
class QHBoxLayout;
class TMasterFrm;
class TMyStringGridView;
class TTitleSearch;

// The quick search of the library window: one box per side, in the strip above the side's
// active grid, that filters that grid as the user types (Ctrl+F focuses the active side's box,
// Escape clears it). The grid view shows the matches in place of its own rows and the strip the
// totals of the matches; the commands that take all titles of a grid take the rows shown (the
// grid's ShownKeys). The search follows the active page: a page left shows all its titles
// again. The library window must outlive it.
class QuickSearch : public QObject
{
    Q_OBJECT

public:
    enum class Side { Categories, Albums };

    QuickSearch(TMasterFrm &master, LibraryWindow &window);
    ~QuickSearch() override;

    QLineEdit *box(Side side) const { return state(side).box; }
    // Ctrl+F.
    QAction *findAction() const { return m_find; }
    // Focuses the box of the side used last (the category side when the album list shows).
    void focusActiveBox();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct SideState
    {
        // In a strip of the window while the search lives; a page deleted never takes it.
        QPointer<QLineEdit> box;
        QPointer<TMyStringGridView> view;
        QPointer<QHBoxLayout> row; // where the box sits
        std::unique_ptr<TTitleSearch> search;
        // The caption the lists last set on the strip of the searched view.
        QString listCaption;
    };
    SideState &state(Side side) { return side == Side::Albums ? m_albums : m_categories; }
    const SideState &state(Side side) const
    {
        return side == Side::Albums ? m_albums : m_categories;
    }
    TMyStringGridView *activeView(Side side) const;
    void follow(Side side);
    void apply(Side side);
    void stopSearch(SideState &s);
    void showCaption(SideState &s);
    void captionSet(TMyStringGridView *view);

    LibraryWindow &m_window;
    SideState m_categories;
    SideState m_albums;
    QAction *m_find = nullptr;
};
