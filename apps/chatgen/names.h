#pragma once

#include <string>

#include <google/protobuf/descriptor.h>

// What the parts of a schema are called in C++.
namespace storyshell::chatgen {

namespace pb = google::protobuf;

// qvrpc.base.proto gives qvrpc.base, the name of its generated files.
std::string Stem(const pb::FileDescriptor& file);

// qvrpc.base.proto gives chat/schema/qvrpc.base.h.
std::string HeaderPath(const pb::FileDescriptor& file);

// qvrpc.cmdId.proto gives QvrpcCmdIdReflection.
std::string HolderName(const pb::FileDescriptor& file);

// Qualified by its namespace, since a member may bear the name of its element type. A nested message lies in the
// scope Types of its container for the same reason.
std::string ClassName(const pb::Descriptor& message);

// pingId gives PingId.
std::string MemberName(const pb::FieldDescriptor& field);

// Throws std::invalid_argument for a field of a kind that the runtime does not have.
std::string MemberType(const pb::FieldDescriptor& field);

// Underscores go, and a run of capitals keeps only its first: ClickOKReqCmdId gives ClickOkreqCmdId.
std::string EnumeratorName(const pb::EnumValueDescriptor& value);

}  // namespace storyshell::chatgen
