#pragma once

#include <chrono>
#include <ostream>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/json/json_ref.h"
#include "tests/support/rig.h"

namespace storyshell {

using namespace std::chrono_literals;
using testing::AllOf;
using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;
using testing::StartsWith;

class EngineTest : public testing::Test, public Rig {
 protected:
  using Rig::Rig;
};

// The message of the exception that `action` throws.
std::string ErrorOf(auto action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(nothing was thrown)";
}

// Without this, a failure would print a JSON value as a container of itself.
inline void PrintTo(const Json& json, std::ostream* out) { *out << ToCompact(json); }
inline void PrintTo(const JsonRef& json, std::ostream* out) { *out << ToCompact(json.ValueOrNull()); }

}  // namespace storyshell
