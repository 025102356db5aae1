#pragma once

#include <QList>

#include "app/screens/screen_registry.h"

// The help and support page (each of its sections, one with its banner), the about page
// and the three policy pages, inside the shell as the owner and as a cashier sees them.
QList<ScreenEntry> supportScreens();
