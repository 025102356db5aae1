/*
 * Compares the width of the widget's top-level window with the breakpoint; a null widget counts as
 * desktop.
 */
#include "app/kit/storvella_responsive.h"

#include <QWidget>

namespace StorvellaResponsive {

bool isMobile(const QWidget* widget) {
  if (widget == nullptr) return false;
  return isMobileWidth(widget->window()->width());
}

}  // namespace StorvellaResponsive
