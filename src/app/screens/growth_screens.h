#pragma once

#include <QList>

#include "app/screens/screen_registry.h"

// The growth pages over the sample business: marketing campaigns, AI insights, and the
// referral and wallet pages with a connected account's replies and without an account.
QList<ScreenEntry> growthScreens();
