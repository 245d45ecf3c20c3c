#pragma once
// A row of controls that goes on to further rows when the window is too
// narrow for it (a tool row of many buttons): each control keeps its own
// size, the rows take the height they need.
#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 4);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in rows within rect (only measures when !place);
    // answers the height used.
    int arrange(const QRect& rect, bool place) const;
    QList<QLayoutItem*> m_items;
    int m_spacing;
};
