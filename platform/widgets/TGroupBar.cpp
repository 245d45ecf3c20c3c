/*
 * Builds a scrolling column of groups, each a header button over a body of items that it shows or
 * hides. The bar creates the groups and each group its items, and Qt's parent links own them all;
 * the lists only give access by position. Items keep their full caption and shorten it just for
 * painting, so they can shrink with the bar.
 */
#include "platform/widgets/TGroupBar.h"

#include <QEvent>
#include <QHelpEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The left padding of an item's style sheet, which indents its level (the
// right padding is 2).
int GroupItemIndent(int indent) { return 4 + 14 * indent; }

}  // namespace

// Without a focus policy, a click on an item leaves the keyboard focus where it was.
TGroupItem::TGroupItem(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setIconSize(QSize(16, 16));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    SetIndentLevel(0);
}

void TGroupItem::SetIndentLevel(int level)
{
    m_indent = level;
    // The sheet is written whole each time, so it must carry both indent and colour, or setting
    // one would lose the other. Level 2 gives a left padding of 4 + 14 * 2 = 32 pixels.
    setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 2px 2px 2px %1px; %2 }")
                      .arg(GroupItemIndent(level))
                      .arg(m_color.isValid() ? QStringLiteral("color: %1;").arg(m_color.name()) : QString()));
}

int TGroupItem::TextWidth() const
{
    // The caption's room: what the style leaves inside the padding, less
    // the picture beside it.
    QStyleOptionButton option;
    initStyleOption(&option);
    int room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
    // The picture takes its width plus a gap of 4: with 16-pixel icons, contents 120 wide leave
    // 100 for the caption.
    if (!icon().isNull())
        room -= iconSize().width() + 4;
    return std::max(0, room);
}

QString TGroupItem::ShownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, TextWidth());
}

QSize TGroupItem::minimumSizeHint() const
{
    // Room for the indent, the picture and "…": the caption gives way.
    const int least = GroupItemIndent(m_indent) + 2 + (icon().isNull() ? 0 : iconSize().width() + 4) +
                      fontMetrics().horizontalAdvance(QStringLiteral("…"));
    return QSize(least, QPushButton::minimumSizeHint().height());
}

bool TGroupItem::event(QEvent* e)
{
    // A caption cut short shows whole as the hint, when the item has none.
    if (e->type() == QEvent::ToolTip && toolTip().isEmpty() && ShownText() != text()) {
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), text(), this);
        return true;
    }
    return QPushButton::event(e);
}

void TGroupItem::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Only the painted copy is shortened; text() stays whole for the hint and for the next width.
    option.text = ShownText();
    p.drawControl(QStyle::CE_PushButton, option);
}

void TGroupItem::SetFontColor(const QColor& c)
{
    m_color = c;
    // Writes the sheet again at the same level to bring in the colour; an invalid colour leaves
    // the colour rule out.
    SetIndentLevel(m_indent);
}

// m_bodyLayout is built on m_body, so m_body must stay declared before it in the class.
TGroup::TGroup(const QString& caption, QWidget* parent)
    : QWidget(parent), m_header(new QToolButton(this)), m_body(new QWidget(this)), m_bodyLayout(new QVBoxLayout(m_body))
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 2);
    l->setSpacing(0);
    m_header->setObjectName(QStringLiteral("GroupCaption"));
    m_header->setText(caption);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setArrowType(Qt::RightArrow);
    QFont f = m_header->font();
    f.setBold(true);
    m_header->setFont(f);
    connect(m_header, &QToolButton::clicked, this, [this] { SetOpened(!m_opened); });
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    l->addWidget(m_header);
    l->addWidget(m_body);
    // Starts closed, in step with m_opened and the right arrow set above.
    m_body->setVisible(false);
}

QString TGroup::Caption() const { return m_header->text(); }

void TGroup::SetOpened(bool opened)
{
    m_opened = opened;
    m_body->setVisible(opened);
    m_header->setArrowType(opened ? Qt::DownArrow : Qt::RightArrow);
}

void TGroup::SetCaptionHeight(int h) { m_header->setMinimumHeight(h); }

TGroupItem* TGroup::AddItem(const QString& caption)
{
    auto* item = new TGroupItem(m_body);
    item->setText(caption);
    // The height is read once, here: SetItemHeight affects items added later, not those already in
    // the group.
    item->setMinimumHeight(m_itemHeight);
    m_bodyLayout->addWidget(item);
    m_items << item;
    return item;
}

TGroupBar::TGroupBar(QWidget* parent) : QScrollArea(parent), m_content(new QWidget), m_layout(new QVBoxLayout(m_content))
{
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(2);
    // The stretch takes the spare height, which keeps the groups together at the top; AddGroup
    // relies on it being last.
    m_layout->addStretch(1);
    setWidget(m_content);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

TGroup* TGroupBar::AddGroup(const QString& caption)
{
    auto* g = new TGroup(caption, m_content);
    // Inserts before the stretch: with two groups the layout counts 3, so the new one goes in at
    // 2.
    m_layout->insertWidget(m_layout->count() - 1, g);
    m_groups << g;
    return g;
}

void TGroupBar::ClearGroups()
{
    // Deleting a group takes its items along and removes it from the layout, while the stretch
    // stays. Pointers got from AddGroup or AddItem are invalid afterwards.
    for (TGroup* g : m_groups)
        delete g;
    m_groups.clear();
}

void TGroupBar::OpenAll()
{
    for (TGroup* g : m_groups)
        g->SetOpened(true);
}

void TGroupBar::CloseAll()
{
    for (TGroup* g : m_groups)
        g->SetOpened(false);
}
