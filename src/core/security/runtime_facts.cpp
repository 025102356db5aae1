/*
 * Answers each question by asking Qt at the moment of the call; the shared instance keeps no
 * values of its own.
 */
#include "core/security/runtime_facts.h"

#include <QSysInfo>
#include <QThread>

QString SystemRuntimeFacts::environmentValue(const QString& name) const {
  return qEnvironmentVariable(name.toLocal8Bit().constData());
}

QString SystemRuntimeFacts::hostName() const { return QSysInfo::machineHostName(); }

QString SystemRuntimeFacts::operatingSystemVersion() const {
  // The kernel version is part of the text, so a kernel update changes it.
  return QSysInfo::prettyProductName() + QLatin1Char(' ') + QSysInfo::kernelVersion();
}

int SystemRuntimeFacts::processorCount() const { return QThread::idealThreadCount(); }

const SystemRuntimeFacts& SystemRuntimeFacts::instance() {
  static const SystemRuntimeFacts facts;
  return facts;
}
