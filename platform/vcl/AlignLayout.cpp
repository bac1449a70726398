/*
 * Computes child rectangles without touching a control: bounds go in and new bounds come out.
 * alignBounds keeps one remaining rectangle, rest, and cuts strips from it in the order top,
 * bottom, left, right, so each group sees only what the earlier ones left. anchoredBounds handles
 * a single unaligned control and depends only on how much the parent's size changed. mulDiv is
 * separate scaling arithmetic that neither of them calls.
 */
#include "platform/vcl/AlignLayout.h"

#include <algorithm>
#include <cstdlib>

namespace vcl {

int mulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    // The 64-bit product cannot overflow for int inputs. Half the divisor is added to the
    // magnitude and the sign put back last: -5 * 1 / 2 gives (5 + 1) / 2 = 3, so -3.
    const long long product = (long long)number * numerator;
    const long long half = std::llabs((long long)denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const long long magnitude = (std::llabs(product) + half) / std::llabs((long long)denominator);
    return int(negative ? -magnitude : magnitude);
}

std::vector<QRect> alignBounds(const QRect& client, const std::vector<AlignItem>& items,
                               std::vector<int>& order)
{
    std::vector<QRect> result;
    result.reserve(items.size());
    for (const AlignItem& item : items)
        result.push_back(item.bounds);

    // Complete the tie-break order with items it does not know yet.
    std::vector<int> known;
    // Out-of-range and repeated indexes are dropped, so the order may come from a different set of
    // items: with three items, {2, 5, 2} ends up as {2, 0, 1}.
    for (int i : order)
        if (i >= 0 && i < int(items.size()) && std::find(known.begin(), known.end(), i) == known.end())
            known.push_back(i);
    for (int i = 0; i < int(items.size()); ++i)
        if (std::find(known.begin(), known.end(), i) == known.end())
            known.push_back(i);

    auto rank = [&known](int i) { return int(std::find(known.begin(), known.end(), i) - known.begin()); };
    // Collects the visible items of one alignment, sorted by the bounds passed in rather than by
    // new results. Rank in the previous order settles equal edges, so tied strips do not swap
    // places.
    auto pick = [&](TAlign align, auto before) {
        std::vector<int> picked;
        for (int i : known)
            if (items[size_t(i)].align == align && items[size_t(i)].visible)
                picked.push_back(i);
        std::stable_sort(picked.begin(), picked.end(), [&](int a, int b) {
            const QRect& ra = items[size_t(a)].bounds;
            const QRect& rb = items[size_t(b)].bounds;
            if (before(ra, rb))
                return true;
            if (before(rb, ra))
                return false;
            return rank(a) < rank(b);
        });
        return picked;
    };

    QRect rest = client;
    std::vector<int> used;
    for (int i : pick(alTop, [](const QRect& a, const QRect& b) { return a.top() < b.top(); })) {
        const int h = items[size_t(i)].bounds.height();
        result[size_t(i)] = QRect(rest.left(), rest.top(), rest.width(), h);
        // setTop leaves the bottom edge where it is, so this also takes h off the height, which
        // goes negative once strips overfill the parent.
        rest.setTop(rest.top() + h);
        used.push_back(i);
    }
    // The lowest bottom edge goes first and lands against the parent's edge: in a client 200 high,
    // strips of 20 and then 30 get tops 180 and 150.
    for (int i : pick(alBottom, [](const QRect& a, const QRect& b) {
             return a.top() + a.height() > b.top() + b.height();
         })) {
        const int h = items[size_t(i)].bounds.height();
        result[size_t(i)] = QRect(rest.left(), rest.top() + rest.height() - h, rest.width(), h);
        rest.setHeight(rest.height() - h);
        used.push_back(i);
    }
    for (int i : pick(alLeft, [](const QRect& a, const QRect& b) { return a.left() < b.left(); })) {
        const int w = items[size_t(i)].bounds.width();
        result[size_t(i)] = QRect(rest.left(), rest.top(), w, rest.height());
        rest.setLeft(rest.left() + w);
        used.push_back(i);
    }
    for (int i : pick(alRight, [](const QRect& a, const QRect& b) {
             return a.left() + a.width() > b.left() + b.width();
         })) {
        const int w = items[size_t(i)].bounds.width();
        result[size_t(i)] = QRect(rest.left() + rest.width() - w, rest.top(), w, rest.height());
        rest.setWidth(rest.width() - w);
        used.push_back(i);
    }
    // rest is not reduced here, so several client items all get the same rectangle.
    for (int i : pick(alClient, [](const QRect&, const QRect&) { return false; })) {
        result[size_t(i)] = QRect(rest.left(), rest.top(), std::max(0, rest.width()), std::max(0, rest.height()));
        used.push_back(i);
    }
    // Sizes never go negative when the parent is smaller than its strips.
    for (QRect& r : result) {
        if (r.width() < 0)
            r.setWidth(0);
        if (r.height() < 0)
            r.setHeight(0);
    }
    // Items not placed above keep their position but still join the order, so it names every index
    // once for the next call.
    for (int i : known)
        if (std::find(used.begin(), used.end(), i) == used.end())
            used.push_back(i);
    order = used;
    return result;
}

QRect anchoredBounds(const QRect& originBounds, const QSize& originParent, const QSize& parent,
                     TAnchors anchors)
{
    const bool left = anchors & (1u << akLeft);
    const bool right = anchors & (1u << akRight);
    const bool top = anchors & (1u << akTop);
    const bool bottom = anchors & (1u << akBottom);
    const int dw = parent.width() - originParent.width();
    const int dh = parent.height() - originParent.height();

    // If the parent grows by 5, a control anchored left and right widens by 5, one anchored right
    // moves by 5, and one with neither moves by 5 / 2 = 2.
    int x = originBounds.x();
    int w = originBounds.width();
    if (left && right)
        w = std::max(0, w + dw);
    else if (right)
        x += dw;
    else if (!left)
        x += dw / 2;

    int y = originBounds.y();
    int h = originBounds.height();
    if (top && bottom)
        h = std::max(0, h + dh);
    else if (bottom)
        y += dh;
    else if (!top)
        y += dh / 2;
    return QRect(x, y, w, h);
}

} // namespace vcl
