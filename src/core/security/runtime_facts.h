#pragma once

#include <QString>

// What the machine reports about itself, for the device fingerprint. Injected so
// tests can fix every value.
class RuntimeFacts {
 public:
  virtual ~RuntimeFacts() = default;
  // The variable's value, empty when unset.
  virtual QString environmentValue(const QString& name) const = 0;
  virtual QString hostName() const = 0;
  virtual QString operatingSystemVersion() const = 0;
  virtual int processorCount() const = 0;
};

// The running machine's own reports.
class SystemRuntimeFacts final : public RuntimeFacts {
 public:
  QString environmentValue(const QString& name) const override;
  QString hostName() const override;
  QString operatingSystemVersion() const override;
  int processorCount() const override;
  static const SystemRuntimeFacts& instance();
};
