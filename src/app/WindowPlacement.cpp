#include "app/WindowPlacement.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace velmora {

namespace {

// The window's title bar and borders, which the stored size does not hold.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 40;
// Beyond this the list only gains empty space.
constexpr QSize kLargestFirstWindow(1400, 900);
// The part of the top edge that has to be on a screen for the window to be grabbed.
constexpr int kGrabbableWidth = 120;

}  // namespace

std::string JoinNumbers(const std::vector<int>& numbers) {
    std::string text;
    for (const int number : numbers) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(number);
    }
    return text;
}

std::vector<int> SplitNumbers(std::string_view text) {
    std::vector<int> numbers;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        int number = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
        if (error != std::errc() || end != part.data() + part.size() || part.empty()) {
            return {};
        }
        numbers.push_back(number);
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
        if (text.empty()) {
            return {};  // a trailing comma
        }
    }
    return numbers;
}

QRect PlaceOnScreens(const QRect& stored, const QList<QRect>& availableScreens) {
    if (availableScreens.isEmpty()) {
        return stored;
    }
    const QRect topEdge(stored.left(), stored.top(), stored.width(), 1);
    for (const QRect& screen : availableScreens) {
        const QRect shared = screen.intersected(topEdge);
        if (!shared.isEmpty() && shared.width() >= std::min(kGrabbableWidth, stored.width())) {
            // Where it stands, no larger than that screen.
            return QRect(stored.topLeft(), stored.size().boundedTo(screen.size()));
        }
    }
    // The screen nearest to the window's centre.
    const QPoint centre = stored.center();
    const QRect* nearest = &availableScreens.front();
    long long best = std::numeric_limits<long long>::max();
    for (const QRect& screen : availableScreens) {
        const long long dx = std::max({screen.left() - centre.x(), 0, centre.x() - screen.right()});
        const long long dy = std::max({screen.top() - centre.y(), 0, centre.y() - screen.bottom()});
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = &screen;
        }
    }
    QRect placed(stored.topLeft(), stored.size().boundedTo(nearest->size()));
    placed.moveLeft(
        std::clamp(placed.left(), nearest->left(), nearest->right() - placed.width() + 1));
    placed.moveTop(
        std::clamp(placed.top(), nearest->top(), nearest->bottom() - placed.height() + 1));
    return placed;
}

QSize FirstWindowSize(const QRect& available, const QSize& minimum) {
    const QSize room(available.width() - kFrameWidth, available.height() - kFrameHeight);
    return room.boundedTo(kLargestFirstWindow).expandedTo(minimum);
}

QRect PlaceOver(const QSize& wanted, const QRect& over, const QRect& available) {
    // The frame's share: its borders at the sides and below, the rest above as the title bar.
    const int side = kFrameWidth / 2;
    const int title = kFrameHeight - side;
    const QRect inside = available.adjusted(side, title, -side, -side);
    const QSize size = wanted.boundedTo(inside.size()).expandedTo(QSize(1, 1));
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(over.center());
    placed.moveLeft(std::clamp(placed.left(), inside.left(),
                               std::max(inside.left(), inside.right() - size.width() + 1)));
    placed.moveTop(std::clamp(placed.top(), inside.top(),
                              std::max(inside.top(), inside.bottom() - size.height() + 1)));
    return placed;
}

}  // namespace velmora
