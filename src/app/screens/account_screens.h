#pragma once

#include <QList>

#include "app/screens/screen_registry.h"

// The owner's profile page (as the owner, with the cloud cards, and as a cashier), its
// security and deletion dialogs, and the staff page for the owner and a cashier, over
// the sample shop and a canned cloud that answers in memory.
QList<ScreenEntry> accountScreens();
