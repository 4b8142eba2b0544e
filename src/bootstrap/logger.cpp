#include "bootstrap/logger.h"

#include "bootstrap/url_manager.h"

namespace storyshell {

bool Logger::IsTestEnvironment() { return UrlManager::instance().GetToken("env") == "test"; }

}  // namespace storyshell
