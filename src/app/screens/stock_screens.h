#pragma once

#include <QList>

#include "app/screens/screen_registry.h"

// The stock workspace (table and tiles follow the drawn width), its product dialog in
// both modes, the stock adjustment dialog and the history sheet, over a small sample
// business in a temporary data directory.
QList<ScreenEntry> stockScreens();
