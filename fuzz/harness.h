#pragma once

#include <stdexcept>
#include <string_view>

#include "platform/json/json_record.h"
#include "tests/support/recording_log.h"

namespace storyshell::fuzz {

// Each target defines this. An exception that leaves it is a finding. It builds its own rig, so that a finding comes
// back with its one input alone.
void Run(std::string_view input);

// An input of several fields has this between them. The mutator keeps them apart.
inline constexpr char kFieldSeparator = '\t';

// Ends the process with a finding unless `invariant` holds.
void Check(bool holds, std::string_view invariant);

// Whether `action` ends without one of the errors that it documents. Any other passes through.
template <class Error, class... Others>
bool Completes(const auto& action) try {
  if constexpr (sizeof...(Others) > 0) {
    return Completes<Others...>(action);
  } else {
    action();
    return true;
  }
} catch (const Error&) {
  return false;
}

// The shell logs many errors instead of throwing them. One of the JSON library's own shows a value that was used
// without a check of its kind.
void CheckLoggedErrors(const RecordingLog& log, std::string_view input);

// Whatever FromJson accepts as one of the records must be written and read again unchanged.
template <class... Record>
void CheckRecords(const Json& json) {
  const auto check = [&json]<class T>(T record) {
    if (!Completes<JsonError>([&] { record = FromJson<T>(json); })) return;
    const Json written = ToJson(record);
    Check(ToJson(FromJson<T>(ParseJson(ToCompact(written)))) == written, "a record survives a round trip");
  };
  (check(Record()), ...);
}

}  // namespace storyshell::fuzz
