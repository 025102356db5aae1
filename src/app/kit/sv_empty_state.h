#pragma once

#include "app/kit/sv_card.h"

// A standard card with a round icon, a title and an optional message, centred.
class SVEmptyState : public SVCard {
  Q_OBJECT

 public:
  SVEmptyState(const QString& icon, const QString& title, const QString& message = {},
               QWidget* parent = nullptr);
};
