#pragma once

#include "app/screens/screen_registry.h"

// The invoice preview sheet of a credit sale on the sample shop, and page 1 of the
// same invoice's PDF as poppler draws it.
QList<ScreenEntry> invoiceScreens();
