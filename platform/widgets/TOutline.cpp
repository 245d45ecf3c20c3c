/*
 * Edits a tree kept as one flat list, where an item's descendants are the deeper items right after
 * it. The edits on whole branches therefore rest on the end that FinSubarbol finds.
 */
#include "platform/widgets/TOutline.h"

int TOutline::Add(const QString& Texto)
{
    m_items.push_back(Item{Texto, 1, 0});
    return ItemCount();
}

int TOutline::AddChild(int Indice, const QString& Texto)
{
    if (!Valido(Indice))
        return 0;
    const int fin = FinSubarbol(Indice);
    // The offset counts from 0 and fin from 1: with levels 1, 2, 1 a child of item 1 gets fin 3
    // and goes in at offset 2.
    m_items.insert(m_items.begin() + (fin - 1), Item{Texto, Level(Indice) + 1, 0});
    return fin;
}

void TOutline::SetText(int Indice, const QString& Texto)
{
    if (Valido(Indice))
        m_items[size_t(Indice - 1)].texto = Texto;
}

int TOutline::Parent(int Indice) const
{
    if (!Valido(Indice))
        return 0;
    const int nivel = Level(Indice);
    for (int i = Indice - 1; i >= 1; --i)
        if (Level(i) < nivel)
            return i;
    return 0;
}

int TOutline::FinSubarbol(int Indice) const
{
    const int nivel = Level(Indice);
    int i = Indice + 1;
    while (i <= ItemCount() && Level(i) > nivel)
        ++i;
    return i;
}

void TOutline::Delete(int Indice)
{
    if (!Valido(Indice))
        return;
    const int fin = FinSubarbol(Indice);
    m_items.erase(m_items.begin() + (Indice - 1), m_items.begin() + (fin - 1));
}

void TOutline::DeleteChildren(int Indice)
{
    if (!Valido(Indice))
        return;
    const int fin = FinSubarbol(Indice);
    m_items.erase(m_items.begin() + Indice, m_items.begin() + (fin - 1));
}
