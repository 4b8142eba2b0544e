#include "net/error_code.h"

#include <utility>

namespace storyshell {

const std::map<std::int32_t, std::string> ErrorCode::Messages{
    {0, "成功"},
    {10001, "缺少参数(剧本key) data.sKey"},
    {10002, "缺少参数(剧本key) sKey"},
    {10003, "角色Token不能为空"},
    {10004, "角色Token/剧本key错误，请检查角色Token/剧本key是否正确"},
    {10005, "缺少业务字段 bizFields"},
    {10006, "缺少角色ID roleId"},
    {10007, "缺少业务字段 bizContent"},
    {10008, "SDK全局参数更新失败"},
    {10009, "缺少参数 dataVersion"},
    {10010, "更新失败，请更新dataVersion"},
    {10011, "缺少必传参数 type"},
    {10012, "缺少必传参数 value"},
    {10013, "缺少必传参数 bizContentKey"},
    {10014, "缺少必传参数 noticeRoleIds"},
    {10015, "缺少必传参数 noticeContent"},
    {10016, "缺少必传参数 bizContent"},
    {10017, "暂无数据"},
    {10018, "globalDataArr 为必传，无需初始化全局自定义变量请传空数组"},
    {10019, "roleDataArr 为必传，无需初始化角色自定义变量请传空数组"},
    {10020, "请确认是否调用init接口，当前缓存中无 角色token"},
    {99999, "未知错误，请查看data信息"},
};

ErrorResult ErrorFunctions::ErrorFn(std::int32_t code, NullableText api, std::any data, std::any config) {
  const auto message = ErrorCode::Messages.find(code);
  return {.Code = code,
          .ApiName = std::move(api),
          .ErrorMessage = message == ErrorCode::Messages.end() ? NullableText() : message->second,
          .Data = std::move(data),
          .Config = std::move(config)};
}

}  // namespace storyshell
