#pragma once

#include "core/security/random_source.h"

// Counts up from `next`, one byte at a time, so every draw is known in advance.
class FixedRandomSource final : public RandomSource {
 public:
  explicit FixedRandomSource(unsigned char next = 0) : next_(next) {}
  QByteArray bytes(int count) override {
    QByteArray out;
    for (int i = 0; i < count; ++i) out.append(static_cast<char>(next_++));
    ++draws_;
    return out;
  }
  int draws() const { return draws_; }

 private:
  unsigned char next_;
  int draws_ = 0;
};
