// Mutated documents through every stored-record decoder: the fourteen list records,
// the four profiles, the whole state as the legacy store reads it, the onboarding
// profile, business template names, crash records, date texts and the JSON texts the
// database keeps in columns.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <vector>

#include "core/business/business_template.h"
#include "core/diagnostics/crash_log_service.h"
#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/drift_sync_write_repository.h"
#include "core/offline/local_profiles.h"
#include "core/offline/local_records.h"
#include "core/offline/offline_store.h"
#include "core/onboarding/onboarding_profile.h"
#include "fuzz_harness.h"
#include "support/temp_data_dir.h"

namespace {

constexpr std::uint64_t kSeed = 0x5707e11a;
constexpr int kRounds = 6;

// Parses as the program does; a document that is not JSON never reaches a decoder.
std::optional<Json> parsed(const QByteArray& document) { return json::parse(QString::fromUtf8(document)); }

// Decodes, then writes the record back: what a decoder lets in must also write out.
template <class Record>
void decodeRecord(const Json& object) {
  const Record record = Record::fromJson(object);
  json::dump(record.toJson());
}

using JsonDecoder = void (*)(const Json&);

struct KeyedDecoder {
  const char* key;
  JsonDecoder decode;
  bool isList;
};

// The whole state's keys and their decoders, in the order the legacy store reads them.
const std::vector<KeyedDecoder>& wholeStateDecoders() {
  static const std::vector<KeyedDecoder> decoders{
      {"deviceProfile", decodeRecord<LocalDeviceProfile>, false},
      {"businessProfile", decodeRecord<LocalBusinessProfile>, false},
      {"hardwareProfile", decodeRecord<LocalHardwareProfile>, false},
      {"cloudSession", decodeRecord<LocalCloudSession>, false},
      {"products", decodeRecord<LocalProduct>, true},
      {"productVariants", decodeRecord<LocalProductVariant>, true},
      {"productBatches", decodeRecord<LocalProductBatch>, true},
      {"productSerials", decodeRecord<LocalProductSerial>, true},
      {"services", decodeRecord<LocalServiceItem>, true},
      {"customers", decodeRecord<LocalCustomer>, true},
      {"invoices", decodeRecord<LocalInvoice>, true},
      {"invoiceItems", decodeRecord<LocalInvoiceItem>, true},
      {"payments", decodeRecord<LocalPayment>, true},
      {"stockLedger", decodeRecord<LocalStockLedgerEntry>, true},
      {"creditLedger", decodeRecord<LocalCreditLedgerEntry>, true},
      {"expenses", decodeRecord<LocalExpense>, true},
      {"printJobs", decodeRecord<LocalPrintJob>, true},
      {"syncQueue", decodeRecord<LocalSyncQueueItem>, true},
  };
  return decoders;
}

// The whole state read the way the legacy store reads its rows: each profile from its
// object, each list's objects into records.
void decodeWholeState(const Json& state) {
  for (const KeyedDecoder& decoder : wholeStateDecoders()) {
    const Json& value = json::field(state, decoder.key);
    if (!decoder.isList) {
      decoder.decode(value.is_object() ? value : Json::object());
      continue;
    }
    if (!value.is_array()) continue;
    for (const Json& entry : value) {
      if (entry.is_object()) decoder.decode(entry);
    }
  }
}

// The column readers refuse text that is not JSON with the parser's own error, by design.
// (a parse error, or out of range for a number past every real).
template <class Read>
void readColumn(Read&& read) {
  try {
    read();
  } catch (const nlohmann::json::exception&) {
  }
}

FuzzTarget jsonTarget(QString name, const Json& seed, std::function<void(const Json&)> decode) {
  return {std::move(name), QByteArray::fromStdString(seed.dump()), [decode](const QByteArray& document) {
            if (const std::optional<Json> value = parsed(document)) decode(*value);
          }};
}

TEST(RecordDecodersFuzz, EveryRecordProfileAndTheWholeStateSurviveMutatedDocuments) {
  const QByteArray golden = readTestData(QStringLiteral("offline/whole_state.json"));
  const std::optional<Json> whole = parsed(golden);
  ASSERT_TRUE(whole && whole->is_object());

  QList<FuzzTarget> targets;
  for (const KeyedDecoder& decoder : wholeStateDecoders()) {
    const Json& value = json::field(*whole, decoder.key);
    ASSERT_FALSE(value.is_null()) << decoder.key;
    const Json seed = decoder.isList ? value.at(0) : value;
    targets.append(jsonTarget(QString::fromLatin1(decoder.key), seed, decoder.decode));
  }
  targets.append({QStringLiteral("whole state"), golden, [](const QByteArray& document) {
                    if (const std::optional<Json> value = parsed(document)) decodeWholeState(*value);
                  }});
  EXPECT_GT(fuzzTargets(targets, kRounds, kSeed), 800);
}

// Each mutated record stored as its row's payload in the legacy store, which then loads
// the whole state. A payload that is not JSON fails with the parser's error, and a row
// the store will not read as a record with its own runtime error, by design.
TEST(RecordDecodersFuzz, TheLegacyStoreLoadsMutatedRowsOrRefusesThem) {
  TempDataDir dir;
  const std::optional<Json> whole = parsed(readTestData(QStringLiteral("offline/whole_state.json")));
  ASSERT_TRUE(whole);
  FixedClock clock{DateTime::local(2025, 4, 1, 12, 0, 0)};
  OfflineStore store(clock);
  OfflineDatabaseState state;
  state.deviceProfile = LocalDeviceProfile::fromJson(json::field(*whole, "deviceProfile"));
  state.businessProfile = LocalBusinessProfile::fromJson(json::field(*whole, "businessProfile"));
  store.save(state);
  ASSERT_TRUE(store.load());

  SQLite::Database file(store.path().toStdString(), SQLite::OPEN_READWRITE);
  file.exec("PRAGMA synchronous = OFF");  // thousands of row swaps; nothing here must survive a power cut
  auto putPayload = [&](const KeyedDecoder& decoder, const QByteArray& payload) {
    if (!decoder.isList) {
      SQLite::Statement update(file, "UPDATE offline_meta SET payload = ? WHERE key = ?");
      update.bind(1, payload.constData(), int(payload.size()));
      update.bind(2, decoder.key);
      update.exec();
      return;
    }
    SQLite::Statement remove(file, "DELETE FROM offline_entities WHERE entity_type = ?");
    remove.bind(1, decoder.key);
    remove.exec();
    SQLite::Statement insert(file,
                             "INSERT INTO offline_entities (entity_type, local_id, sync_status, amount, "
                             "created_at, payload) VALUES (?, 'row-1', 'pending', 0, NULL, ?)");
    insert.bind(1, decoder.key);
    insert.bind(2, payload.constData(), int(payload.size()));
    insert.exec();
  };

  QList<FuzzTarget> targets;
  for (const KeyedDecoder& decoder : wholeStateDecoders()) {
    const Json& value = json::field(*whole, decoder.key);
    const QByteArray seed = QByteArray::fromStdString((decoder.isList ? value.at(0) : value).dump());
    targets.append({QStringLiteral("stored ") + QLatin1String(decoder.key), seed,
                    [&, decoder, seed](const QByteArray& document) {
                      putPayload(decoder, document);
                      try {
                        if (const std::optional<OfflineDatabaseState> loaded = store.load()) {
                          json::dump(loaded->toJson());
                        }
                      } catch (const nlohmann::json::exception&) {
                      } catch (const SQLite::Exception&) {
                        throw;  // a database error is no refusal of the row
                      } catch (const std::runtime_error&) {
                        // The store's own refusal of a row of the wrong shape.
                      }
                      putPayload(decoder, seed);
                    }});
  }
  EXPECT_GT(fuzzTargets(targets, kRounds / 2, kSeed + 5), 300);
}

TEST(RecordDecodersFuzz, OnboardingTemplatesAndCrashRecordsSurviveMutatedDocuments) {
  const OnboardingProfile onboarding{BusinessType::retail,
                                     QStringLiteral("Kirana / Grocery"),
                                     BusinessTemplate::groceryKirana,
                                     QStringLiteral("Sharma Stores"),
                                     QStringLiteral("Ravi Sharma"),
                                     QStringLiteral("9876543210"),
                                     QStringLiteral("ravi@example.in"),
                                     QStringLiteral("Pune"),
                                     QStringLiteral("Maharashtra")};
  const CrashLogRecord crash{QStringLiteral("app"), QStringLiteral("boom"), QStringLiteral("#0 main"),
                             DateTime::local(2025, 1, 31, 9, 30, 5, 123000)};
  auto templateName = [](const QByteArray& document) {
    const QString name = QString::fromUtf8(document);
    const BusinessTemplate chosen = businessTemplateFromName(name);
    BusinessTemplateDetails::label(chosen);
    BusinessTemplateDetails::visibleFields(chosen);
    enumName(businessTypeFromName(name));
  };

  QList<FuzzTarget> targets{
      jsonTarget(QStringLiteral("onboarding profile"), onboarding.toJson(),
                 [](const Json& value) {
                   if (const auto profile = OnboardingProfile::fromJson(value)) json::dump(profile->toJson());
                 }),
      jsonTarget(QStringLiteral("crash record"), crash.toJson(),
                 [](const Json& value) { json::dump(CrashLogRecord::fromJson(value).toJson()); }),
  };
  for (const char* name : {"groceryKirana", "electronicsSerialWarranty", "wholesale"}) {
    targets.append({QStringLiteral("template name ") + QLatin1String(name), QByteArray(name), templateName});
  }
  EXPECT_GT(fuzzTargets(targets, kRounds, kSeed + 1), 200);
}

// Date texts straight into the ISO-8601 reader and, as JSON texts, into the lenient
// date readers; whatever they accept must break into calendar fields and write back.
TEST(RecordDecodersFuzz, DateTextsSurviveMutation) {
  auto useDate = [](const std::optional<DateTime>& value) {
    if (!value) return;
    value->toIso8601();
    value->toQDateTime();
    value->year();
    value->microsecond();
    value->startOfDay();
  };
  auto decode = [useDate](const QByteArray& document) {
    const QString text = QString::fromUtf8(document);
    useDate(DateTime::parseIso8601(text));
    useDate(json::readNullableDate(json::fromText(text)));
  };
  QList<FuzzTarget> targets;
  for (const char* text :
       {"2024-05-01", "2024-05-01T10:20:30.123", "2024-05-01T10:20:30.123456Z", "2024-05-01 10:20:30+05:30",
        "20240501T102030-0800", "2024-12-31T23:59:59,999999999Z", "+002024-05-01T00:00:00Z",
        "9999-12-31T23:59:59.999999-14:00", "0001-01-01T00:00:00+14:00", "+275760-09-13T00:00:00Z",
        "-271821-04-20", "+999999-12-31T23:59:59.999999-23:59", "-999999-01-01T00:00:00+23:59"}) {
    targets.append({QStringLiteral("date ") + QLatin1String(text), QByteArray(text), decode});
  }
  EXPECT_GT(fuzzTargets(targets, kRounds * 2, kSeed + 2), 500);
}

// The JSON texts kept in database columns: template fields, sync payloads, plain maps.
TEST(RecordDecodersFuzz, StoredColumnTextsSurviveMutation) {
  QList<FuzzTarget> targets{
      {QStringLiteral("template fields column"),
       QByteArray(R"({"packSize":"1 kg","expiryDate":"2025-01-31"})"),
       [](const QByteArray& document) {
         readColumn([&] { drift_mapping::readStringMap(QString::fromUtf8(document)); });
       }},
      {QStringLiteral("json map column"), QByteArray(R"({"printer":{"name":"POS-80","width":42},"on":true})"),
       [](const QByteArray& document) {
         readColumn([&] { json::dump(drift_mapping::readJsonMap(QString::fromUtf8(document))); });
       }},
      {QStringLiteral("sync payload column"),
       QByteArray(R"({"localId":"cust-1","name":"Asha","amount":126.5,"items":[{"q":1}],"cloudResult":{}})"),
       [](const QByteArray& document) { json::dump(decodeSyncPayload(QString::fromUtf8(document))); }},
  };
  EXPECT_GT(fuzzTargets(targets, kRounds, kSeed + 3), 100);
}

// Every lenient reader over every value of a document, walked without recursion so
// only the code under test can run out of stack.
TEST(RecordDecodersFuzz, LenientReadersTakeAnyValue) {
  auto readEverything = [](const QByteArray& document) {
    const std::optional<Json> root = parsed(document);
    if (!root) return;
    std::vector<const Json*> pending{&*root};
    while (!pending.empty()) {
      const Json& value = *pending.back();
      pending.pop_back();
      json::textForm(value);
      json::readText(value);
      json::readNullableString(value);
      json::readInt(value);
      json::readDouble(value);
      json::readBool(value);
      json::readNullableDate(value);
      json::readStringMap(value);
      if (value.is_structured()) {
        for (const Json& child : value) pending.push_back(&child);
      }
    }
  };
  QList<FuzzTarget> targets{
      {QStringLiteral("whole state values"), readTestData(QStringLiteral("offline/whole_state.json")),
       readEverything},
      {QStringLiteral("backup file values"),
       readTestData(QStringLiteral("backup/storvella-pos-20250131-093005.json")), readEverything},
  };
  EXPECT_GT(fuzzTargets(targets, kRounds * 2, kSeed + 4), 150);
}

}  // namespace
