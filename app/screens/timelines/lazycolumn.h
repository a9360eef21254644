#pragma once

#include <QScrollArea>

#include <functional>

class QVBoxLayout;

// A scrolling column whose rows are built only as they come near the visible part, so a list
// of thousands of cards opens and scrolls without building them all.
class LazyColumn final : public QScrollArea
{
    Q_OBJECT
public:
    using RowBuilder = std::function<QWidget *(int index)>;

    explicit LazyColumn(QWidget *parent = nullptr);

    // Replaces every row: `header` (may be null) on top, then `count` rows made by `build` on
    // demand, in index order. Rows already built are deleted.
    void setRows(QWidget *header, int count, RowBuilder build);
    int rowCount() const { return m_count; }
    int builtCount() const { return m_built; }
    // Builds every row not built yet (a test or a search that needs them all).
    void buildAll();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildMore();
    void scheduleMore();

    QWidget *m_inner = nullptr;
    QVBoxLayout *m_column = nullptr;
    RowBuilder m_build;
    int m_count = 0;
    int m_built = 0;
    bool m_scheduled = false;
};
