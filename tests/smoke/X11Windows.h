#pragma once
// Windows of this process that the toolkit does not own, seen through the X server: the
// desktop's native file dialog is one. Needs the xcb platform.
#include <cstdint>
#include <vector>

namespace velm::test {

// Top-level windows managed by the window manager (its client list) that belong to this
// process (_NET_WM_PID) and are none of the toolkit's own windows.
std::vector<uint32_t> ForeignWindowsOfThisProcess();
// Asks a window to close as its title bar's close button does (WM_DELETE_WINDOW).
void AskToClose(uint32_t window);
// Asks the window manager to activate a window as when the user clicks it (a request from
// a pager, which focus-stealing prevention lets through).
void ActivateAsTheUser(uint32_t window);

}  // namespace velm::test
