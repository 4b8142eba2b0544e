// The input: a content path, a record's content, and a value to write.

#include <stdexcept>

#include "fuzz/harness.h"
#include "records/content_path.h"
#include "records/record.h"
#include "records/sdk_utils.h"
#include "tests/support/rig.h"

namespace storyshell {
namespace {

// The record as `edit` leaves it, or null if that is refused. Reading it throws if the edit has spoilt it.
JsonRef Edited(const auto& edit) {
  std::string content;
  // Only these three errors count as a refusal.
  if (!fuzz::Completes<JsonError, std::invalid_argument, std::out_of_range>([&] { content = edit(); })) return nullptr;
  // This parse stands outside Completes, so an edit that returns broken JSON throws out of the
  // target.
  return MakeRecord(ToCompact(ParseJson(content)), 2);
}

}  // namespace

void fuzz::Run(std::string_view input) {
  std::vector<std::string_view> fields = Split(input, kFieldSeparator);
  // Missing fields become "0" and surplus ones are dropped: the input "a" gives the path "a", the
  // content "0" and the value "0".
  fields.resize(3, "0");
  const std::string path(fields[0]);
  const Json record = *MakeRecord(fields[1], 1);
  Json value;
  // Text that is not JSON serves as a string value. It is made valid UTF-8 first, because the JSON
  // library throws when it writes a string that is not.
  if (!Completes<JsonError>([&] { value = ParseJson(fields[2]); })) value = ToValidUtf8(fields[2]);

  Rig rig;
  rig.UseTestEnvironment();
  Check(SdkUtils::BasePath(path).empty() == path.empty(), "only the empty path has no segments");
  JsonRef old_value;
  // std::out_of_range is not in this list, so here it would be a finding, unlike in Edited.
  Completes<JsonError, std::invalid_argument>([&] { old_value = SdkUtils::GetDeepObj(record, path); });
  if (old_value) {
    Check(*JsonRef(ContentOf(record)).Inner(ContentPath(path).ToPointer()) == *old_value,
          "a path and its pointer select the same");
  }

  // The read-back is tested only where the path selected something before the edit.
  if (const JsonRef set = Edited([&] { return SdkUtils::SetDeepObj(record, path, value); }); set && old_value) {
    Check(*SdkUtils::GetDeepObj(*set, path) == value, "a value that was set is read back");
  }
  // Adding and removing use the same index, so [1,2] becomes [1,9,2] and then [1,2] again. A
  // refused removal is accepted.
  if (const JsonRef longer = Edited([&] { return SdkUtils::AddValueAtIndex(record, path, 1, value); })) {
    const JsonRef restored = Edited([&] { return SdkUtils::RemoveValueAtIndex(*longer, path, 1); });
    Check(!restored || ContentOf(*restored) == ContentOf(record), "removing an inserted element restores the content");
  }
  // This one takes the raw texts of the content and the value, so it also meets input that is not
  // JSON.
  Edited([&] { return SdkUtils::SetDeepObjDefault(fields[1], path, fields[2]); });
  Edited([&] { return SdkUtils::RemoveProperty(record, path); });
  // Whatever FindIndex returns goes straight into the removal, and an error from either call
  // counts as a refusal.
  Edited([&] {
    const auto match = [&value](const Json& element) { return element == value; };
    return SdkUtils::RemoveValueAtIndex(record, path, SdkUtils::FindIndex(record, path, match));
  });
}

}  // namespace storyshell
