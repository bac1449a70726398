#pragma once
// The alignment rule of a parent's children: top-aligned controls take strips from
// the top in the order of their Top, then bottom-aligned ones from the bottom,
// left-aligned from the left, right-aligned from the right, each within what the
// earlier ones left; a client-aligned control takes what remains. Anchored
// controls keep their distances to the edges they are anchored to.

#include "platform/vcl/Controls.h"

#include <QRect>
#include <QSize>
#include <vector>

namespace vcl {

// number * numerator / denominator, rounded half away from zero: how stored
// positions and sizes are scaled.
int mulDiv(int number, int numerator, int denominator);

struct AlignItem {
    TAlign align = alNone;
    QRect bounds;        // current bounds
    bool visible = true;
};

// New bounds for every item, in the items' order. `order` lists the item indexes in
// the order ties are broken (the previous alignment's order); it is updated to the
// order this alignment used.
std::vector<QRect> alignBounds(const QRect& client, const std::vector<AlignItem>& items,
                               std::vector<int>& order);

// The bounds of a control that is not aligned, from the bounds and parent size it
// had when it was last placed.
QRect anchoredBounds(const QRect& originBounds, const QSize& originParent, const QSize& parent,
                     TAnchors anchors);

} // namespace vcl
