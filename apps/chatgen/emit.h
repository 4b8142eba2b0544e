#pragma once

#include <string>

#include <google/protobuf/descriptor.h>

// The C++ for one schema file. Both throw std::invalid_argument for a schema that the runtime cannot serve.
namespace storyshell::chatgen {

// The file's enumerations, structs and descriptor holder, with the schema's comments.
std::string EmitHeader(const google::protobuf::FileDescriptor& file);

// Each struct's field list and instantiation, and the file's serialised descriptor.
std::string EmitSource(const google::protobuf::FileDescriptor& file);

}  // namespace storyshell::chatgen
