/*
 * Gives tests a data object whose subclass operations can be called from outside and which keeps a
 * trace of its notifications. Contents gains one compact text per change and errors counts the
 * failures.
 */
#pragma once

#include "datastore/base_data.h"

namespace storyshell {

// A data object as a story would write it, with the operations for subclasses opened up.
class OpenData : public BaseData {
 public:
  static std::string MakeKey(const std::string& id) { return "R" + id; }
  JsonRef BuildDefaultValue() override { return JsonRef(ParseJson(R"({"n":0,"list":[]})")); }
  void onChange(JsonRef jobject) override {
    // The base class handles the record first, so if it throws, the change is not recorded. The
    // record must not be null, as it is dereferenced next.
    BaseData::onChange(jobject);
    contents.push_back(ToCompact(ContentOf(*jobject)));
  }
  void onError() override { ++errors; }

  using BaseData::ArrayPush, BaseData::ArrayRemove, BaseData::ArrayRemoveMatching, BaseData::ArrayUnshift;
  using BaseData::BatchGetGlobalParam, BaseData::BatchInitGlobalDataAsync, BaseData::BatchUpdateGlobalParamAsync;
  using BaseData::DeductGoldCoinAsync, BaseData::GetGoldCoinAsync;
  using BaseData::GetArrayProperty, BaseData::GetIntProperty, BaseData::GetProperty, BaseData::GetStrProperty;
  using BaseData::incProperty, BaseData::subProperty;
  using BaseData::RemoveProperty;
  using BaseData::SetMulProperty, BaseData::SetProperty, BaseData::SetPropertyValue;

  std::vector<std::string> contents;  // of each change
  int errors = 0;
};

}  // namespace storyshell
