#pragma once
// A bar of collapsible groups of clickable items (the side menu): each group
// has a caption that opens and closes it; each item a caption, an indent
// level, a small image, a hint and the object it stands for. An item keeps
// to the bar's width: a caption too long for it ends in "…" and shows whole
// as the item's hint.
#include <QIcon>
#include <QPointer>
#include <QScrollArea>
#include <QPushButton>
#include <QToolButton>

class QVBoxLayout;

class TGroupItem : public QPushButton {
    Q_OBJECT
public:
    explicit TGroupItem(QWidget* parent = nullptr);
    int IndentLevel() const { return m_indent; }
    void SetIndentLevel(int level);
    void SetFontColor(const QColor& c);
    QColor FontColor() const { return m_color; }
    // What the item stands for (a menu item).
    QPointer<QObject> Data;
    // The caption as the item shows it at its width: whole, or cut with "…".
    QString ShownText() const;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    int TextWidth() const;
    int m_indent = 0;
    QColor m_color;
};

class TGroup : public QWidget {
    Q_OBJECT
public:
    explicit TGroup(const QString& caption, QWidget* parent = nullptr);
    QString Caption() const;
    bool Opened() const { return m_opened; }
    void SetOpened(bool opened);
    int ItemCount() const { return static_cast<int>(m_items.size()); }
    TGroupItem* Items(int i) const { return m_items.value(i); }
    TGroupItem* AddItem(const QString& caption);
    void SetCaptionHeight(int h);
    void SetItemHeight(int h) { m_itemHeight = h; }

private:
    QToolButton* m_header;
    QWidget* m_body;
    QVBoxLayout* m_bodyLayout;
    QList<TGroupItem*> m_items;
    bool m_opened = false;
    int m_itemHeight = 18;
};

class TGroupBar : public QScrollArea {
    Q_OBJECT
public:
    explicit TGroupBar(QWidget* parent = nullptr);
    int GroupCount() const { return static_cast<int>(m_groups.size()); }
    TGroup* Groups(int i) const { return m_groups.value(i); }
    TGroup* AddGroup(const QString& caption);
    void ClearGroups();
    void OpenAll();
    void CloseAll();

private:
    QWidget* m_content;
    QVBoxLayout* m_layout;
    QList<TGroup*> m_groups;
};
