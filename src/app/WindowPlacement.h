#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Where the window stands and how it is divided, as the settings keep it between runs: its size
// and place when not maximised, whether it is maximised, the splitters' parts and the server
// list's column widths. Numbers are stored as decimal text, lists of them with commas between.
struct WindowPlacement {
    std::optional<QRect> normal;  // nothing: never stored, the first window
    bool maximized = false;
    std::vector<int> clientSplitter;
    std::vector<int> serversSplitter;
    std::vector<int> columns;
};

// "12,345,6" for {12, 345, 6}.
std::string JoinNumbers(const std::vector<int>& numbers);
// The numbers of such a list; a list with anything else in it, or none, gives nothing.
std::vector<int> SplitNumbers(std::string_view text);

// The stored window where it can be seen: kept where it is when its top edge (where it is grabbed
// to move it) lies on one of the screens' available areas, else moved onto the nearest of them;
// in both cases no larger than that area. No screens: as stored.
QRect PlaceOnScreens(const QRect& stored, const QList<QRect>& availableScreens);

// The first window's size on a screen with this available area: as much of it as the window
// usefully takes, less the room the window's frame is likely to need.
QSize FirstWindowSize(const QRect& available, const QSize& minimum);

// A window opened over another (the help window over the launcher's): its own area as wanted but
// no larger than the available area less the frame, centred over the other, and moved so that
// the whole of it, its title bar included, is on that area.
QRect PlaceOver(const QSize& wanted, const QRect& over, const QRect& available);

}  // namespace velmora
