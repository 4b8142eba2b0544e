# The baseline of the chat figures: the classes that protoc's own C++ generator makes of the same schemas.
set(schema_folder ${PROJECT_SOURCE_DIR}/src/chat/schema)
set(stock_folder ${CMAKE_CURRENT_BINARY_DIR}/stock_chat)

foreach(schema IN ITEMS qvrpc.global.structure qvrpc.privatechat)
  list(APPEND stock_schemas ${schema_folder}/${schema}.proto)
  list(APPEND stock_files ${stock_folder}/${schema}.pb.h ${stock_folder}/${schema}.pb.cc)
endforeach()

add_custom_command(
  OUTPUT ${stock_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stock_folder}
  COMMAND protobuf::protoc --cpp_out=${stock_folder} --proto_path=${schema_folder} ${stock_schemas}
  DEPENDS ${stock_schemas}
  COMMENT "Generating the stock chat classes"
  VERBATIM)
add_custom_target(stock_chat_sources DEPENDS ${stock_files})
add_dependencies(generated_sources stock_chat_sources)

add_library(stock_chat STATIC ${stock_files})
add_dependencies(stock_chat stock_chat_sources)
target_include_directories(stock_chat SYSTEM PUBLIC ${stock_folder})
target_compile_options(stock_chat PRIVATE -w)
target_link_libraries(stock_chat PUBLIC protobuf::libprotobuf)
