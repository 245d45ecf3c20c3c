#pragma once
// The outline control of the class library, without its window: a tree of
// texts kept in outline order (each item followed by its descendants), items
// and levels counted from 1 (the first root is item 1 at level 1). A window
// shows it by walking the items (ItemCount, Text, Level).
#include <QString>
#include <vector>

class TOutline {
public:
    void Clear() { m_items.clear(); }
    int ItemCount() const { return int(m_items.size()); }
    // A new root after every item; its index.
    int Add(const QString& Texto);
    // A new last child of the item; its index (0 for an item that does not exist).
    int AddChild(int Indice, const QString& Texto);
    QString Text(int Indice) const { return Valido(Indice) ? m_items[size_t(Indice - 1)].texto : QString(); }
    void SetText(int Indice, const QString& Texto);
    int Level(int Indice) const { return Valido(Indice) ? m_items[size_t(Indice - 1)].nivel : 0; }
    // A number the owner keeps with the item (0 for a new one).
    int Data(int Indice) const { return Valido(Indice) ? m_items[size_t(Indice - 1)].dato : 0; }
    void SetData(int Indice, int Dato)
    {
        if (Valido(Indice))
            m_items[size_t(Indice - 1)].dato = Dato;
    }
    bool HasItems(int Indice) const { return Valido(Indice + 1) && Valido(Indice) && Level(Indice + 1) > Level(Indice); }
    // The item's parent; 0 for a root.
    int Parent(int Indice) const;
    // The item after the item's descendants (ItemCount() + 1 at the end).
    int FinSubarbol(int Indice) const;
    // The item and its descendants.
    void Delete(int Indice);
    // Removes the item's descendants, keeping the item.
    void DeleteChildren(int Indice);

private:
    bool Valido(int Indice) const { return Indice >= 1 && Indice <= ItemCount(); }
    struct Item {
        QString texto;
        int nivel;
        int dato = 0;
    };
    std::vector<Item> m_items;
};
