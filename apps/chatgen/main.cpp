// The protoc plugin that turns the chat schemas into plain structs over platform/proto/message.h.

#include <memory>
#include <stdexcept>
#include <string>

#include <google/protobuf/compiler/code_generator.h>
#include <google/protobuf/compiler/plugin.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream.h>

#include "apps/chatgen/emit.h"
#include "apps/chatgen/names.h"

namespace storyshell::chatgen {
namespace {

void WriteFile(pb::compiler::GeneratorContext& context, const std::string& name, const std::string& text) {
  const std::unique_ptr<pb::io::ZeroCopyOutputStream> file(context.Open(name));
  pb::io::CodedOutputStream(file.get()).WriteString(text);
}

class Generator final : public pb::compiler::CodeGenerator {
 public:
  bool Generate(const pb::FileDescriptor* file, const std::string& /*parameter*/,
                pb::compiler::GeneratorContext* context, std::string* error) const override {
    try {
      WriteFile(*context, Stem(*file) + ".h", EmitHeader(*file));
      WriteFile(*context, Stem(*file) + ".cpp", EmitSource(*file));
      return true;
    } catch (const std::invalid_argument& unsupported) {
      *error = unsupported.what();
      return false;
    }
  }
};

}  // namespace
}  // namespace storyshell::chatgen

int main(int argc, char* argv[]) {
  const storyshell::chatgen::Generator generator;
  return google::protobuf::compiler::PluginMain(argc, argv, &generator);
}
