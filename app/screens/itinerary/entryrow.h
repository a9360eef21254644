#pragma once

#include <QColor>
#include <QWidget>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QVBoxLayout;

// One tappable row of a list: an optional leading icon, a title, a grey subtitle (one line a
// line of the subtitle) and an optional trailing widget. Texts are plain text, each on one line
// cut with an ellipsis to the width the row gives it.
//
// The row paints its texts itself: a label a line would be a widget to make, style and lay out
// again for every row of a long list. Its layout places each line as it would place a one-line
// label; the theme gives the title's weight and the subtitle's colour.
class EntryRow final : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int titleWeight READ titleWeight WRITE setTitleWeight)
    Q_PROPERTY(QColor subtitleColor READ subtitleColor WRITE setSubtitleColor)
public:
    EntryRow(const QString &iconName, const QColor &iconColor, const QString &title, const QString &subtitle,
             QWidget *parent = nullptr);
    // A row with or without an icon, showing nothing yet: setEntry shows any entry alike.
    explicit EntryRow(bool icon, QWidget *parent = nullptr);
    ~EntryRow() override;

    // The row gets as many subtitle lines as the subtitle has.
    void setEntry(const QString &iconName, const QColor &iconColor, const QString &title, const QString &subtitle);

    QString title() const;
    QString subtitle() const;
    // Replaces the trailing widget; null takes it away.
    void setTrailing(QWidget *widget);
    QWidget *trailing() const { return m_trailing; }
    // Without a handler the row does not react to clicks.
    void setOnClicked(std::function<void()> handler);

    // The title's font weight (QFont::Weight), normal unless the theme says otherwise.
    int titleWeight() const { return m_titleWeight; }
    void setTitleWeight(int weight);
    // The subtitle's colour; invalid (the default) is the palette's text colour.
    QColor subtitleColor() const { return m_subtitleColor; }
    void setSubtitleColor(const QColor &color);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class Line;

    QFont titleFont() const;
    // The lines' fonts changed: each is measured and laid out again.
    void fontsChanged();

    QLabel *m_icon = nullptr;
    QColor m_iconColor;
    QVBoxLayout *m_texts = nullptr;
    // The title first, then the subtitle's lines; owned by m_texts.
    std::vector<Line *> m_lines;
    QWidget *m_trailing = nullptr;
    std::function<void()> m_onClicked;
    int m_titleWeight = 400;
    QColor m_subtitleColor;
    bool m_pressed = false;
};
