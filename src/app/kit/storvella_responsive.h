#pragma once

class QWidget;

// The one breakpoint between the mobile and the desktop layout of the components.
namespace StorvellaResponsive {

inline constexpr int kMobileBreakpoint = 640;

// Narrower than 640 is mobile; 640 itself is desktop.
constexpr bool isMobileWidth(int width) { return width < kMobileBreakpoint; }

// Measured on the widget's window, as the layout of a whole screen depends on it.
bool isMobile(const QWidget* widget);

}  // namespace StorvellaResponsive
