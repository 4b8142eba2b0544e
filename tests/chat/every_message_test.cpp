// Holds each of the generated classes against libprotobuf's dynamic message of the same descriptor.

#include <array>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "chat/messages.h"

namespace storyshell::chat {
namespace {

namespace pb = google::protobuf;

// What a class makes of two encodings.
struct Reading {
  Bytes rewritten;  // The first, parsed and written again.
  std::int32_t size;
  Bytes through_json;
  Bytes merged;  // The first with the second merged into it.
  bool equal;
  bool same_hash;
};

// Hides the class behind a function pointer, so that one loop can go through classes that have no
// common type.
struct MessageClass {
  const pb::Descriptor* descriptor;
  Reading (*read)(const Bytes& first, const Bytes& second);
};

// Does all that needs the type T and returns plain bytes and flags, which the tests compare
// without knowing it.
template <class T>
Reading Read(const Bytes& first, const Bytes& second) {
  const T one = T::Parser.ParseFrom(first);
  const T other = T::Parser.ParseFrom(second);
  // MergeFrom changes its target, and "one" is still needed unchanged below.
  T merged = one.Clone();
  merged.MergeFrom(other);
  return {.rewritten = one.ToByteArray(),
          .size = one.CalculateSize(),
          .through_json = T::Parser.ParseJson(one.ToString()).ToByteArray(),
          .merged = merged.ToByteArray(),
          .equal = one == other,
          .same_hash = one.GetHashCode() == other.GetHashCode()};
}

// The pointer serves only to deduce the types in the tuple and is never followed, so the caller
// can pass null.
template <class... T>
void Add(std::vector<MessageClass>& classes, const std::tuple<T...>* /*types*/) {
  classes.insert(classes.end(), {MessageClass{T::Descriptor(), &Read<T>}...});
}

template <class... Holder>
std::vector<MessageClass> ClassesOf() {
  std::vector<MessageClass> classes;
  (Add(classes, static_cast<const Holder::Messages*>(nullptr)), ...);
  return classes;
}

Bytes Encode(const pb::Message& message) { return ToBytes(message.SerializeAsString()); }

class EveryMessage : public testing::Test {
 protected:
  using Dynamic = std::unique_ptr<pb::Message>;

  // Parses with libprotobuf, whose reading is the standard for the generated classes. Empty bytes
  // give an empty message, from which Random starts.
  Dynamic Decode(const pb::Descriptor* type, const Bytes& wire) {
    Dynamic message(factory_.GetPrototype(type)->New());
    EXPECT_TRUE(message->ParseFromString(std::string(AsText(wire))));
    return message;
  }

  // Each field is set, to a value other than its default, with the probability `density`.
  Dynamic Random(const pb::Descriptor* type, double density) {
    Dynamic message = Decode(type, {});
    Fill(*message, density);
    return message;
  }

  // Compares decoded messages and not bytes, because two encodings of one message may order their
  // map entries differently.
  void ExpectEncodes(const Bytes& wire, const pb::Message& expected) {
    const Dynamic actual = Decode(expected.GetDescriptor(), wire);
    EXPECT_TRUE(pb::util::MessageDifferencer::Equals(*actual, expected)) << actual->ShortDebugString() << "\nis not\n"
                                                                         << expected.ShortDebugString();
  }

  const std::vector<MessageClass> classes_ =
      ClassesOf<QvrpcBaseReflection, QvrpcGlobalStructureReflection, QvrpcNetworkMessageReflection,
                QvrpcPrivatechatReflection, QvrpcGroupchatReflection>();

 private:
  // Of every length that a varint can have, and not 0 in either half.
  std::int64_t Number() { return static_cast<std::int64_t>(random_() >> (random_() % 64) | 1); }

  // Sometimes long enough for a two-byte length.
  std::string Text() {
    // The last piece needs its length, since a string_view made from the literal alone would end
    // before the zero character.
    constexpr std::array<std::string_view, 7> kPieces = {"a",      "plain ASCII words", "é", "汉字", "😀", "\"\\\n",
                                                         {"\0", 1}};
    std::string text;
    // About one text in five has 1 to 60 pieces, the others 1 to 3. A length takes a second byte
    // from 128 bytes on.
    for (auto count = 1 + (random_() % 5 == 0 ? random_() % 60 : random_() % 3); count > 0; --count) {
      text += kPieces.at(random_() % kPieces.size());
    }
    return text;
  }

  // Fill and Put call each other down through nested messages. At density 1.0 every field is set,
  // so a type that contained itself would never end.
  void Fill(pb::Message& message, double density) {
    const pb::Descriptor& type = *message.GetDescriptor();
    if (type.map_key() != nullptr) {
      // Never empty and never repeated: a dynamic message writes an empty key and keeps both of two entries.
      message.GetReflection()->SetString(&message, type.map_key(), Text() + "#" + std::to_string(++keys_));
      // The value of a map entry is set whatever the density, which applies again to the fields
      // inside it.
      return Put(message, type.map_value(), density);
    }
    for (int i = 0; i < type.field_count(); ++i) {
      // A density of 0.0 sets no field and 1.0 sets each one. A repeated field that is chosen gets
      // one to three elements.
      if (!std::bernoulli_distribution(density)(random_)) continue;
      const pb::FieldDescriptor* field = type.field(i);
      for (auto count = field->is_repeated() ? 1 + random_() % 3 : 1; count > 0; --count) Put(message, field, density);
    }
  }

  void Put(pb::Message& message, const pb::FieldDescriptor* field, double density) {
    const pb::Reflection& access = *message.GetReflection();
    // A map counts as a list of entry messages, and its entries reach Fill through AddMessage.
    // Lists are handled for int64, string and message fields. A schema with a list of another type
    // needs a case for it here.
    const bool list = field->is_repeated();
    switch (field->type()) {
      case pb::FieldDescriptor::TYPE_BOOL:
        return access.SetBool(&message, field, true);
      case pb::FieldDescriptor::TYPE_INT32:
        // Number() sets the lowest bit, so the half that remains after the cast is not 0, the
        // default.
        return access.SetInt32(&message, field, static_cast<std::int32_t>(Number()));
      case pb::FieldDescriptor::TYPE_INT64:
        return list ? access.AddInt64(&message, field, Number()) : access.SetInt64(&message, field, Number());
      case pb::FieldDescriptor::TYPE_STRING:
        return list ? access.AddString(&message, field, Text()) : access.SetString(&message, field, Text());
      case pb::FieldDescriptor::TYPE_BYTES:
        // The byte 0xFF makes the value invalid as UTF-8, which shows up a class that treats bytes
        // as text.
        return access.SetString(&message, field, "\xFF" + Text());
      // Takes every type not named above for a message, so an enum or a float field would need its
      // own case.
      default:
        return Fill(list ? *access.AddMessage(&message, field) : *access.MutableMessage(&message, field), density);
    }
  }

  // Has to outlive the messages it makes. The tests keep those in local variables, which go before
  // the fixture does.
  pb::DynamicMessageFactory factory_;
  // The fixed seed repeats the same messages in each run, so a failure can be reproduced.
  std::mt19937_64 random_{20240305};
  // Numbers the map keys, which keeps them distinct even when their texts are equal.
  int keys_ = 0;
};

TEST_F(EveryMessage, ReadsWritesAndMergesAsLibprotobufDoes) {
  // Notices a class lost from the lists above, and has to change along with the schemas.
  ASSERT_EQ(classes_.size(), 184);
  for (const auto& [type, read] : classes_) {
    SCOPED_TRACE(type->full_name());
    for (const double density : {0.0, 0.3, 0.5, 0.8, 1.0}) {
      const Dynamic message = Random(type, density);
      const Bytes first = Encode(*message);
      const Bytes second = Encode(*Random(type, 0.5));
      const Reading reading = read(first, second);

      ExpectEncodes(reading.rewritten, *message);
      ExpectEncodes(reading.through_json, *message);
      EXPECT_EQ(reading.size, message->ByteSizeLong());
      EXPECT_EQ(reading.rewritten.size(), message->ByteSizeLong());

      // The format defines a merge as reading one encoding after the other.
      Bytes both = first;
      both.insert(both.end(), second.begin(), second.end());
      ExpectEncodes(reading.merged, *Decode(type, both));
    }
  }
}

TEST_F(EveryMessage, EqualsItsCopyAndNoMessageThatDiffersInOneField) {
  for (const auto& [type, read] : classes_) {
    SCOPED_TRACE(type->full_name());
    // Every field must be set here, since clearing an unset one below would leave the message
    // equal.
    const Bytes full = Encode(*Random(type, 1.0));
    // The copy is decoded and encoded anew, so equality must not depend on identical bytes.
    const Reading with_copy = read(full, Encode(*Decode(type, full)));
    EXPECT_TRUE(with_copy.equal);
    EXPECT_TRUE(with_copy.same_hash);

    for (int i = 0; i < type->field_count(); ++i) {
      const Dynamic other = Decode(type, full);
      other->GetReflection()->ClearField(other.get(), type->field(i));
      const Reading with_other = read(full, Encode(*other));
      EXPECT_FALSE(with_other.equal) << type->field(i)->name();
      // Different messages may share a hash in principle. The test asks for more, so that a field
      // left out of GetHashCode is noticed.
      EXPECT_FALSE(with_other.same_hash) << type->field(i)->name();
    }
  }
}

}  // namespace
}  // namespace storyshell::chat
