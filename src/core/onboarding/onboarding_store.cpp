#include "core/onboarding/onboarding_store.h"

#include <QFile>
#include <QFileInfo>

#include "core/storage/app_data_directory.h"

namespace {

std::string pathText(const QString& path) { return path.toStdString(); }

}  // namespace

const QString& OnboardingStore::profileFile() const {
  if (!profileFile_)
    profileFile_ = AppDataDirectory::storvellaDirectory() + QStringLiteral("/onboarding_profile.json");
  return *profileFile_;
}

std::optional<OnboardingProfile> OnboardingStore::load() const {
  QFile file(profileFile());
  if (!file.exists()) return std::nullopt;
  if (!file.open(QIODevice::ReadOnly)) throw FileSystemError("Cannot read " + pathText(file.fileName()));
  // Throws on text that is not UTF-8 or not JSON: the caller decides what follows.
  const Json value = json::parseOrThrow(file.readAll().toStdString());
  if (!value.is_object()) return std::nullopt;
  return OnboardingProfile::fromJson(value);
}

void OnboardingStore::save(const OnboardingProfile& profile) const {
  const QString& path = profileFile();
  AppDataDirectory::ensureDirectory(QFileInfo(path).absolutePath());
  // Written aside and renamed into place, so a crash mid-write keeps the old profile;
  // readable by this user only, as it names the owner and the shop.
  AppDataDirectory::writeOwnerOnlyFile(path, QByteArray::fromStdString(profile.toJson().dump(2)));
}

void OnboardingStore::clear() const {
  QFile file(profileFile());
  if (file.exists() && !file.remove()) throw FileSystemError("Cannot delete " + pathText(file.fileName()));
}
