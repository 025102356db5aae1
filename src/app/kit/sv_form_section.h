#pragma once

#include <QList>

#include "app/kit/sv_card.h"

class QVBoxLayout;

// A titled card holding a form's fields in order.
class SVFormSection : public SVCard {
  Q_OBJECT

 public:
  SVFormSection(const QString& title, const QList<QWidget*>& children, QWidget* parent = nullptr);

  QVBoxLayout* bodyLayout() const { return body_; }

 private:
  QVBoxLayout* body_;
};
