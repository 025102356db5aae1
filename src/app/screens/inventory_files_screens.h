#pragma once

#include <QList>

#include "app/screens/screen_registry.h"

// The inventory import preview over the sample shop's products: matched, new, repeated
// and refused rows (rows at wide widths, cards at narrow ones).
QList<ScreenEntry> inventoryFilesScreens();
